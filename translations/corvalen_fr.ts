<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BatchRun</name>
    <message>
        <source>Stamped files already in the destination: both kept, the new ones numbered</source>
        <translation>Fichiers tamponnés déjà dans la destination : tous deux gardés, les nouveaux numérotés</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: replaced</source>
        <translation>Fichiers tamponnés déjà dans la destination : remplacés</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: kept, their photos skipped</source>
        <translation>Fichiers tamponnés déjà dans la destination : gardés, leurs photos ignorées</translation>
    </message>
</context>
<context>
    <name>ExistingQuestion</name>
    <message>
        <source>%1 of the %2 photos found are already stamped in the destination.</source>
        <translation>%1 des %2 photos trouvées sont déjà tamponnées dans la destination.</translation>
    </message>
    <message>
        <source>The first of them:
%1

What should this run do with each of them? The answer goes for the whole run.</source>
        <translation>La première d&apos;entre elles :
%1

Que doit faire ce traitement de chacune d&apos;elles ? La réponse vaut pour tout le traitement.</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Garder les deux (numérotés)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
</context>
<context>
    <name>PhotoList</name>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>le nom n&apos;est pas valide dans l&apos;encodage des noms de fichiers du système</translation>
    </message>
    <message>
        <source>it is not in the base folder %1</source>
        <translation>hors du dossier de base %1</translation>
    </message>
    <message>
        <source>a list of photos</source>
        <translation>une liste de photos</translation>
    </message>
    <message>
        <source> Shard %1/%2.</source>
        <translation> Lot %1/%2.</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>A preset needs a name.</source>
        <translation>Un préréglage doit avoir un nom.</translation>
    </message>
    <message>
        <source>A preset&apos;s name neither begins nor ends with a blank.</source>
        <translation>Le nom d&apos;un préréglage ne commence ni ne finit par un espace.</translation>
    </message>
    <message>
        <source>A preset&apos;s name has at most %1 characters.</source>
        <translation>Le nom d&apos;un préréglage compte au plus %1 caractères.</translation>
    </message>
    <message>
        <source>A preset&apos;s name holds no control characters.</source>
        <translation>Le nom d&apos;un préréglage ne contient aucun caractère de contrôle.</translation>
    </message>
    <message>
        <source>The settings store cannot be read.</source>
        <translation>Impossible de lire le stockage des paramètres.</translation>
    </message>
    <message>
        <source>The settings store cannot be written.</source>
        <translation>Impossible d&apos;écrire dans le stockage des paramètres.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be saved: the settings store cannot be written.</source>
        <translation>Le préréglage « %1 » n&apos;a pas pu être enregistré : impossible d&apos;écrire dans le stockage des paramètres.</translation>
    </message>
    <message>
        <source>There is no preset named &quot;%1&quot;.</source>
        <translation>Il n&apos;y a aucun préréglage nommé « %1 ».</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; cannot be read: the store holds a damaged value.</source>
        <translation>Le préréglage « %1 » ne peut pas être lu : le stockage contient une valeur endommagée.</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already.</source>
        <translation>Un préréglage nommé « %1 » existe déjà.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be renamed: the settings store cannot be written.</source>
        <translation>Le préréglage « %1 » n&apos;a pas pu être renommé : impossible d&apos;écrire dans le stockage des paramètres.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be deleted: the settings store cannot be written.</source>
        <translation>Le préréglage « %1 » n&apos;a pas pu être supprimé : impossible d&apos;écrire dans le stockage des paramètres.</translation>
    </message>
    <message>
        <source>The look could not be written to &quot;%1&quot;: %2</source>
        <translation>L&apos;apparence n&apos;a pas pu être écrite dans « %1 » : %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no file.</source>
        <translation>« %1 » n&apos;est pas un fichier.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is too large to be a settings file.</source>
        <translation>« %1 » est trop gros pour être un fichier de paramètres.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no settings file, or cannot be read.</source>
        <translation>« %1 » n&apos;est pas un fichier de paramètres, ou ne peut pas être lu.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds no look.</source>
        <translation>« %1 » ne contient aucune apparence.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a value of the wrong kind.</source>
        <translation>« %1 » contient une valeur du mauvais type.</translation>
    </message>
</context>
<context>
    <name>StampCorner</name>
    <message>
        <source>Top-Left</source>
        <translation>Haut gauche</translation>
    </message>
    <message>
        <source>Top-Right</source>
        <translation>Haut droite</translation>
    </message>
    <message>
        <source>Bottom-Left</source>
        <translation>Bas gauche</translation>
    </message>
    <message>
        <source>Bottom-Right</source>
        <translation>Bas droite</translation>
    </message>
    <message>
        <source>Top-Center</source>
        <translation>Haut centre</translation>
    </message>
    <message>
        <source>Center-Left</source>
        <translation>Milieu gauche</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Center-Right</source>
        <translation>Milieu droite</translation>
    </message>
    <message>
        <source>Bottom-Center</source>
        <translation>Bas centre</translation>
    </message>
</context>
<context>
    <name>StampTag</name>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>the date when the original image data was generated.</source>
        <translation>la date à laquelle les données d&apos;origine de l&apos;image ont été créées.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>the time when the original image data was generated.</source>
        <translation>l&apos;heure à laquelle les données d&apos;origine de l&apos;image ont été créées.</translation>
    </message>
    <message>
        <source>Date Digitized</source>
        <translation>Date de numérisation</translation>
    </message>
    <message>
        <source>the date when the image was stored as digital data.</source>
        <translation>la date à laquelle l&apos;image a été enregistrée sous forme numérique.</translation>
    </message>
    <message>
        <source>Time Digitized</source>
        <translation>Heure de numérisation</translation>
    </message>
    <message>
        <source>the time when the image was stored as digital data.</source>
        <translation>l&apos;heure à laquelle l&apos;image a été enregistrée sous forme numérique.</translation>
    </message>
    <message>
        <source>Date Updated</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>the date when the file was changed.</source>
        <translation>la date à laquelle le fichier a été modifié.</translation>
    </message>
    <message>
        <source>Time Updated</source>
        <translation>Heure de modification</translation>
    </message>
    <message>
        <source>the time when the file was changed.</source>
        <translation>l&apos;heure à laquelle le fichier a été modifié.</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Auteur</translation>
    </message>
    <message>
        <source>the image author.</source>
        <translation>l&apos;auteur de l&apos;image.</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Sujet</translation>
    </message>
    <message>
        <source>the image subject.</source>
        <translation>le sujet de l&apos;image.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>the image title.</source>
        <translation>le titre de l&apos;image.</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Commentaires</translation>
    </message>
    <message>
        <source>the image comments.</source>
        <translation>les commentaires de l&apos;image.</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>the image description.</source>
        <translation>la description de l&apos;image.</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>Mots-clés</translation>
    </message>
    <message>
        <source>the image keywords.</source>
        <translation>les mots-clés de l&apos;image.</translation>
    </message>
    <message>
        <source>Owner Name</source>
        <translation>Nom du propriétaire</translation>
    </message>
    <message>
        <source>the owner of the camera used.</source>
        <translation>le propriétaire de l&apos;appareil utilisé.</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>the copyright information.</source>
        <translation>la mention de copyright.</translation>
    </message>
    <message>
        <source>Unique ID</source>
        <translation>Identifiant unique</translation>
    </message>
    <message>
        <source>the unique identifier assigned to the image.</source>
        <translation>l&apos;identifiant unique attribué à l&apos;image.</translation>
    </message>
    <message>
        <source>Camera Maker</source>
        <translation>Fabricant de l&apos;appareil</translation>
    </message>
    <message>
        <source>the camera maker.</source>
        <translation>le fabricant de l&apos;appareil photo.</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>Modèle de l&apos;appareil</translation>
    </message>
    <message>
        <source>the camera model.</source>
        <translation>le modèle de l&apos;appareil photo.</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Logiciel</translation>
    </message>
    <message>
        <source>the software version.</source>
        <translation>la version du logiciel.</translation>
    </message>
    <message>
        <source>F-Stop</source>
        <translation>Ouverture</translation>
    </message>
    <message>
        <source>the F number.</source>
        <translation>le nombre d&apos;ouverture (f).</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation>Focale</translation>
    </message>
    <message>
        <source>the focal length.</source>
        <translation>la distance focale.</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>Temps de pose</translation>
    </message>
    <message>
        <source>the exposure time.</source>
        <translation>le temps de pose.</translation>
    </message>
    <message>
        <source>ISO Speed</source>
        <translation>Sensibilité ISO</translation>
    </message>
    <message>
        <source>the ISO speed.</source>
        <translation>la sensibilité ISO.</translation>
    </message>
    <message>
        <source>Digital Zoom</source>
        <translation>Zoom numérique</translation>
    </message>
    <message>
        <source>the image digital zoom.</source>
        <translation>le zoom numérique de l&apos;image.</translation>
    </message>
    <message>
        <source>Image Width</source>
        <translation>Largeur de l&apos;image</translation>
    </message>
    <message>
        <source>the image width in pixels.</source>
        <translation>la largeur de l&apos;image en pixels.</translation>
    </message>
    <message>
        <source>Image Height</source>
        <translation>Hauteur de l&apos;image</translation>
    </message>
    <message>
        <source>the image height in pixels.</source>
        <translation>la hauteur de l&apos;image en pixels.</translation>
    </message>
    <message>
        <source>GPS Altitude</source>
        <translation>Altitude GPS</translation>
    </message>
    <message>
        <source>the GPS altitude.</source>
        <translation>l&apos;altitude GPS.</translation>
    </message>
    <message>
        <source>GPS Latitude</source>
        <translation>Latitude GPS</translation>
    </message>
    <message>
        <source>the GPS latitude.</source>
        <translation>la latitude GPS.</translation>
    </message>
    <message>
        <source>GPS Longitude</source>
        <translation>Longitude GPS</translation>
    </message>
    <message>
        <source>the GPS longitude.</source>
        <translation>la longitude GPS.</translation>
    </message>
    <message>
        <source>GPS Speed</source>
        <translation>Vitesse GPS</translation>
    </message>
    <message>
        <source>the GPS speed.</source>
        <translation>la vitesse GPS.</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>the photo&apos;s file name without folder and extension.</source>
        <translation>le nom du fichier de la photo, sans dossier ni extension.</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>the name of the photo&apos;s folder.</source>
        <translation>le nom du dossier de la photo.</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <source>the lens model.</source>
        <translation>le modèle de l&apos;objectif.</translation>
    </message>
    <message>
        <source>GPS Position</source>
        <translation>Position GPS</translation>
    </message>
    <message>
        <source>the GPS latitude and longitude in degrees, minutes and seconds.</source>
        <translation>la latitude et la longitude GPS en degrés, minutes et secondes.</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Compteur</translation>
    </message>
    <message>
        <source>the photo&apos;s number in the run (%counter:4% gives 0001, 0002, ...).</source>
        <translation>le numéro de la photo dans le traitement (%counter:4% donne 0001, 0002, ...).</translation>
    </message>
    <message>
        <source>Date Time</source>
        <translation>Date et heure</translation>
    </message>
    <message>
        <source>the date and time when the original image data was generated.</source>
        <translation>la date et l&apos;heure auxquelles les données d&apos;origine de l&apos;image ont été créées.</translation>
    </message>
    <message>
        <source>Tag or Text</source>
        <translation>Balise ou texte</translation>
    </message>
    <message>
        <source>a tag with the text shown when the photo lacks it (%tag|text%).</source>
        <translation>une balise avec le texte affiché quand la photo n&apos;a pas cette valeur (%tag|text%).</translation>
    </message>
    <message>
        <source>Part Left Out When Empty</source>
        <translation>Partie omise si vide</translation>
    </message>
    <message>
        <source>a part in brackets, left out whole when a tag in it is empty (selected text is put in the brackets; [[ and ]] are brackets as they are).</source>
        <translation>une partie entre crochets, omise entièrement quand une balise qu&apos;elle contient est vide (le texte sélectionné est mis entre les crochets ; [[ et ]] sont des crochets tels quels).</translation>
    </message>
    <message>
        <source>Required Tag</source>
        <translation>Balise obligatoire</translation>
    </message>
    <message>
        <source>a tag the photo needs: a photo without it is skipped with missing data (%!tag%).</source>
        <translation>une balise nécessaire à la photo : une photo qui ne l&apos;a pas est ignorée pour données manquantes (%!tag%).</translation>
    </message>
</context>
<context>
    <name>TAboutDialog</name>
    <message>
        <source>EXIF, IPTC and XMP are read and written by the Corvalen Metadata Library, library version %1.

Thanks to everyone who tried the early versions, reported problems and sent sample photos from their cameras.</source>
        <translation>Les données EXIF, IPTC et XMP sont lues et écrites par la Corvalen Metadata Library, version %1 de la bibliothèque.

Merci à toutes celles et ceux qui ont essayé les premières versions, signalé des problèmes et envoyé des photos d&apos;exemple de leurs appareils.</translation>
    </message>
    <message>
        <source>version %1</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos de Corvalen</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Remerciements</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TFoldersDialog</name>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source> Root </source>
        <translation> Racine </translation>
    </message>
    <message>
        <source>Default suggested output subfolder</source>
        <translation>Sous-dossier de sortie proposé par défaut</translation>
    </message>
    <message>
        <source> Stamped </source>
        <translation> Tamponnées </translation>
    </message>
    <message>
        <source>Successfully stamped photos subfolder</source>
        <translation>Sous-dossier des photos tamponnées avec succès</translation>
    </message>
    <message>
        <source> Unstamped </source>
        <translation> Non tamponnées </translation>
    </message>
    <message>
        <source>Unstamped photos subfolder</source>
        <translation>Sous-dossier des photos non tamponnées</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>TFontDialog</name>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Enable text background</source>
        <translation>Activer le fond du texte</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Fond</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Share of the photo&apos;s side, as the photo is shown, that the longest line spans</source>
        <translation>Part du côté de la photo, telle qu&apos;elle est affichée, que couvre la ligne la plus longue</translation>
    </message>
    <message>
        <source>Side of the photo the automatic size and per cent offsets are measured on</source>
        <translation>Côté de la photo sur lequel se mesurent la taille automatique et les décalages en pour cent</translation>
    </message>
    <message>
        <source> Font </source>
        <translation> Police </translation>
    </message>
    <message>
        <source>Auto size:</source>
        <translation>Taille auto :</translation>
    </message>
    <message>
        <source> Color </source>
        <translation> Couleur </translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contour</translation>
    </message>
    <message>
        <source>Draw an outline round the letters</source>
        <translation>Dessiner un contour autour des lettres</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Outline width in pixels (Auto: a share of the font size)</source>
        <translation>Épaisseur du contour en pixels (Auto : une part de la taille de police)</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Ombre</translation>
    </message>
    <message>
        <source>Draw a soft shadow under the text</source>
        <translation>Dessiner une ombre douce sous le texte</translation>
    </message>
    <message>
        <source>Opacity of the text</source>
        <translation>Opacité du texte</translation>
    </message>
    <message>
        <source>Opacity of the background box</source>
        <translation>Opacité du cadre de fond</translation>
    </message>
    <message>
        <source> Effects </source>
        <translation> Effets </translation>
    </message>
    <message>
        <source>Opacity: text</source>
        <translation>Opacité : texte</translation>
    </message>
    <message>
        <source>box</source>
        <translation>cadre</translation>
    </message>
    <message>
        <source> Preview </source>
        <translation> Aperçu </translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>du petit côté</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>du grand côté</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>de la largeur</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>de la hauteur</translation>
    </message>
    <message>
        <source>Shown at %1 % of its size</source>
        <translation>Affiché à %1 % de sa taille</translation>
    </message>
    <message>
        <source>Sample Text</source>
        <translation>Texte d&apos;exemple</translation>
    </message>
</context>
<context>
    <name>TLogWindow</name>
    <message>
        <source>Text Documents (*.txt)</source>
        <translation>Documents texte (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Auto scroll lines</source>
        <translation>Défilement auto</translation>
    </message>
    <message>
        <source>Cannot save %1</source>
        <translation>Impossible d&apos;enregistrer %1</translation>
    </message>
    <message>
        <source>Do you really want to clear the log?</source>
        <translation>Voulez-vous vraiment effacer le journal ?</translation>
    </message>
    <message>
        <source>Log copied to the clipboard.</source>
        <translation>Journal copié dans le presse-papiers.</translation>
    </message>
</context>
<context>
    <name>TLogoDialog</name>
    <message>
        <source>Logo and frame</source>
        <translation>Logo et cadre</translation>
    </message>
    <message>
        <source>No logo</source>
        <translation>Aucun logo</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>du petit côté</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>du grand côté</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>de la largeur</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>de la hauteur</translation>
    </message>
    <message>
        <source>Left of the text</source>
        <translation>À gauche du texte</translation>
    </message>
    <message>
        <source>Above the text</source>
        <translation>Au-dessus du texte</translation>
    </message>
    <message>
        <source>Alone, without the text</source>
        <translation>Seul, sans le texte</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Frame: the stamp on a strip added to the photo</source>
        <translation>Cadre : le tampon sur une bande ajoutée à la photo</translation>
    </message>
    <message>
        <source>Under the photo</source>
        <translation>Sous la photo</translation>
    </message>
    <message>
        <source>All around the photo</source>
        <translation>Tout autour de la photo</translation>
    </message>
    <message>
        <source> % of the shorter side</source>
        <translation> % du petit côté</translation>
    </message>
    <message>
        <source>RRGGBB</source>
        <translation>RRVVBB</translation>
    </message>
    <message>
        <source>Strip</source>
        <translation>Bande</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>Épaisseur</translation>
    </message>
    <message>
        <source>Colour (hex RGB)</source>
        <translation>Couleur (RVB hexa)</translation>
    </message>
    <message>
        <source>PNG or SVG file</source>
        <translation>Fichier PNG ou SVG</translation>
    </message>
    <message>
        <source>Size (longer side)</source>
        <translation>Taille (grand côté)</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Placement</translation>
    </message>
    <message>
        <source>Position when alone</source>
        <translation>Position s&apos;il est seul</translation>
    </message>
    <message>
        <source>Offset X, Y when alone</source>
        <translation>Décalage X, Y s&apos;il est seul</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacité</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Logos (*.png *.svg *.svgz);;All files (*)</source>
        <translation>Logos (*.png *.svg *.svgz);;Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>TLogoWording</name>
    <message>
        <source>its picture is larger than %1 pixels a side</source>
        <translation>son image dépasse %1 pixels de côté</translation>
    </message>
    <message>
        <source>it is a damaged PNG picture (%1)</source>
        <translation>c&apos;est une image PNG endommagée (%1)</translation>
    </message>
    <message>
        <source>The logo &apos;%1&apos; cannot be used: %2.</source>
        <translation>Le logo « %1 » ne peut pas être utilisé : %2.</translation>
    </message>
    <message>
        <source>the file is larger than %1 MB</source>
        <translation>le fichier dépasse %1 Mo</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>le fichier est vide</translation>
    </message>
    <message>
        <source>it is a damaged SVG picture</source>
        <translation>c&apos;est une image SVG endommagée</translation>
    </message>
    <message>
        <source>it is neither a PNG nor an SVG picture</source>
        <translation>ce n&apos;est ni une image PNG ni une image SVG</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Failed to load settings!</source>
        <translation>Impossible de charger les paramètres !</translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>Impossible d&apos;enregistrer les paramètres !</translation>
    </message>
    <message>
        <source> Folders </source>
        <translation> Dossiers </translation>
    </message>
    <message>
        <source>Select pictures source folder to process...</source>
        <translation>Choisir le dossier source des images à traiter...</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Select processed pictures destination folder...</source>
        <translation>Choisir le dossier de destination des images traitées...</translation>
    </message>
    <message>
        <source> Stamp </source>
        <translation> Tampon </translation>
    </message>
    <message>
        <source>Enter any text to stamp or insert EXIF tags from the drop-down menu</source>
        <translation>Saisissez un texte à tamponner ou insérez des balises EXIF depuis la liste déroulante</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Logo, frame</source>
        <translation>Logo, cadre</translation>
    </message>
    <message>
        <source>Stamp a PNG or SVG logo beside the text or alone, or lay the stamp out on a strip added to the photo</source>
        <translation>Tamponner un logo PNG ou SVG à côté du texte ou seul, ou disposer le tampon sur une bande ajoutée à la photo</translation>
    </message>
    <message>
        <source>Stamp position</source>
        <translation>Position du tampon</translation>
    </message>
    <message>
        <source>Horizontal offset</source>
        <translation>Décalage horizontal</translation>
    </message>
    <message>
        <source>Vertical offset</source>
        <translation>Décalage vertical</translation>
    </message>
    <message>
        <source>Offsets in pixels, or in per cent of the side of the photo the size is measured on</source>
        <translation>Décalages en pixels, ou en pour cent du côté de la photo sur lequel se mesure la taille</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Insert tag</source>
        <translation>Insérer une balise</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>X (px)</source>
        <translation>X (px)</translation>
    </message>
    <message>
        <source>Y (px)</source>
        <translation>Y (px)</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Tamponner</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos de Corvalen</translation>
    </message>
    <message>
        <source>X (%)</source>
        <translation>X (%)</translation>
    </message>
    <message>
        <source>Y (%)</source>
        <translation>Y (%)</translation>
    </message>
    <message>
        <source>Adds %1</source>
        <translation>Ajoute %1</translation>
    </message>
    <message>
        <source>Select source folder</source>
        <translation>Choisir le dossier source</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Choisir le dossier de destination</translation>
    </message>
    <message>
        <source>Please enter a valid number between 0 and %1!</source>
        <translation>Veuillez saisir un nombre valide entre 0 et %1 !</translation>
    </message>
    <message>
        <source>Do you really want to exit while stamping photos?</source>
        <translation>Voulez-vous vraiment quitter pendant que des photos sont tamponnées ?</translation>
    </message>
    <message>
        <source>Tag reference...</source>
        <translation>Référence des balises...</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>Tag Reference</source>
        <translation>Référence des balises</translation>
    </message>
    <message>
        <source>The destination folder %1 could not be opened: no file manager was found.</source>
        <translation>Le dossier de destination %1 n&apos;a pas pu être ouvert : aucun gestionnaire de fichiers trouvé.</translation>
    </message>
    <message>
        <source>No file manager opened the destination folder (see &quot;Automatically open destination folder after finishing&quot; in the settings).</source>
        <translation>Aucun gestionnaire de fichiers n&apos;a ouvert le dossier de destination (voir « Ouvrir automatiquement le dossier de destination à la fin » dans les paramètres).</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Tags come from each photo&apos;s EXIF data; plain text needs none.</source>
        <translation>Les balises viennent des données EXIF de chaque photo ; le texte simple n&apos;en a pas besoin.</translation>
    </message>
    <message>
        <source>Photos (%1);;All files (*)</source>
        <translation>Photos (%1);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Photos...</source>
        <translation>Photos...</translation>
    </message>
    <message>
        <source>Choose photos...</source>
        <translation>Choisir des photos...</translation>
    </message>
    <message>
        <source>Choose photos</source>
        <translation>Choisir des photos</translation>
    </message>
    <message>
        <source>1 photo selected</source>
        <translation>1 photo sélectionnée</translation>
    </message>
    <message>
        <source>%1 photos selected</source>
        <translation>%1 photos sélectionnées</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>Surveiller</translation>
    </message>
    <message>
        <source>Watch the source folder: stamp every photo that arrives in it once it is whole, until released</source>
        <translation>Surveiller le dossier source : tamponner chaque photo qui y arrive dès qu&apos;elle est complète, jusqu&apos;à ce que le bouton soit relâché</translation>
    </message>
    <message>
        <source>Watching %1</source>
        <translation>Surveillance de %1</translation>
    </message>
</context>
<context>
    <name>TManualWindow</name>
    <message>
        <source>Corvalen Manual</source>
        <translation>Manuel de Corvalen</translation>
    </message>
    <message>
        <source>The manual is missing from this build.</source>
        <translation>Le manuel est absent de cette version.</translation>
    </message>
    <message>
        <source>Find in the manual</source>
        <translation>Rechercher dans le manuel</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Rechercher :</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>TPresetBar</name>
    <message>
        <source>Preset</source>
        <translation>Préréglage</translation>
    </message>
    <message>
        <source>Switch to another saved look: text, font, place, effects, logo, frame and output choices (the folders stay)</source>
        <translation>Passer à une autre apparence enregistrée : texte, police, position, effets, logo, cadre et choix de sortie (les dossiers restent)</translation>
    </message>
    <message>
        <source>No preset</source>
        <translation>Aucun préréglage</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modifié</translation>
    </message>
    <message>
        <source>The look differs from the preset in use; Save keeps the changes in it</source>
        <translation>L&apos;apparence diffère du préréglage utilisé ; Enregistrer y garde les modifications</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Keep the look in use in its preset (or in a new one)</source>
        <translation>Garder l&apos;apparence actuelle dans son préréglage (ou dans un nouveau)</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Plus</translation>
    </message>
    <message>
        <source>Save as new preset...</source>
        <translation>Enregistrer comme nouveau préréglage...</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Renommer...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Export the look to a file...</source>
        <translation>Exporter l&apos;apparence dans un fichier...</translation>
    </message>
    <message>
        <source>Import a look file as a preset...</source>
        <translation>Importer un fichier d&apos;apparence comme préréglage...</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>Corvalen looks (*.conf);;All files (*)</source>
        <translation>Apparences Corvalen (*.conf);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Import a look file</source>
        <translation>Importer un fichier d&apos;apparence</translation>
    </message>
    <message>
        <source>Export the look</source>
        <translation>Exporter l&apos;apparence</translation>
    </message>
    <message>
        <source>No preset is in use: Save keeps the look in use as one</source>
        <translation>Aucun préréglage utilisé : Enregistrer garde l&apos;apparence actuelle comme préréglage</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved</source>
        <translation>L&apos;apparence a changé depuis l&apos;enregistrement du préréglage « %1 »</translation>
    </message>
    <message>
        <source>The look is the preset &quot;%1&quot;</source>
        <translation>L&apos;apparence est celle du préréglage « %1 »</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already. Replace it?</source>
        <translation>Un préréglage nommé « %1 » existe déjà. Le remplacer ?</translation>
    </message>
    <message>
        <source>The look is saved in the preset &quot;%1&quot;.</source>
        <translation>L&apos;apparence est enregistrée dans le préréglage « %1 ».</translation>
    </message>
    <message>
        <source>Save as new preset</source>
        <translation>Enregistrer comme nouveau préréglage</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Nom du préréglage :</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Renommer le préréglage</translation>
    </message>
    <message>
        <source>New name of the preset &quot;%1&quot;:</source>
        <translation>Nouveau nom du préréglage « %1 » :</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;? The look in use stays as it is.</source>
        <translation>Supprimer le préréglage « %1 » ? L&apos;apparence actuelle reste telle quelle.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is deleted.</source>
        <translation>Le préréglage « %1 » est supprimé.</translation>
    </message>
    <message>
        <source>Look</source>
        <translation>Apparence</translation>
    </message>
    <message>
        <source>%1 is the settings file itself: export the look to another file.</source>
        <translation>%1 est le fichier de paramètres lui-même : exportez l&apos;apparence dans un autre fichier.</translation>
    </message>
    <message>
        <source>The look in use is exported to %1.</source>
        <translation>L&apos;apparence actuelle est exportée dans %1.</translation>
    </message>
    <message>
        <source>The look of %1 is the preset &quot;%2&quot;.</source>
        <translation>L&apos;apparence de %1 est le préréglage « %2 ».</translation>
    </message>
    <message>
        <source>Left out, as no part of a look: %1.</source>
        <translation>Omis, car hors de l&apos;apparence : %1.</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved. Switch to &quot;%2&quot; and leave the changes?</source>
        <translation>L&apos;apparence a changé depuis l&apos;enregistrement du préréglage « %1 ». Passer à « %2 » et abandonner les modifications ?</translation>
    </message>
    <message>
        <source>The look in use is kept in no preset. Switch to &quot;%1&quot; and leave it?</source>
        <translation>L&apos;apparence actuelle n&apos;est gardée dans aucun préréglage. Passer à « %1 » et l&apos;abandonner ?</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is in use.</source>
        <translation>Le préréglage « %1 » est utilisé.</translation>
    </message>
</context>
<context>
    <name>TPreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Previous photo</source>
        <translation>Photo précédente</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Next photo</source>
        <translation>Photo suivante</translation>
    </message>
    <message>
        <source>This photo cannot be read (%1).</source>
        <translation>Cette photo ne peut pas être lue (%1).</translation>
    </message>
    <message>
        <source>The stamp cannot be drawn (%1).</source>
        <translation>Le tampon ne peut pas être dessiné (%1).</translation>
    </message>
    <message>
        <source>Already stamped: a run skips this photo unless forced.</source>
        <translation>Déjà tamponnée : un traitement ignore cette photo, sauf s&apos;il est forcé.</translation>
    </message>
    <message>
        <source>Not stamped: the photo lacks the data the text needs.</source>
        <translation>Non tamponnée : il manque à la photo les données dont le texte a besoin.</translation>
    </message>
    <message>
        <source>Not stamped: the stamp does not fit inside the photo.</source>
        <translation>Non tamponnée : le tampon ne tient pas dans la photo.</translation>
    </message>
    <message>
        <source>%1  (%2)</source>
        <translation>%1  (%2)</translation>
    </message>
</context>
<context>
    <name>TProgressWindow</name>
    <message>
        <source>Processing</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Écoulé : %1</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>, environ %1 restant</translation>
    </message>
    <message>
        <source>Do you really want to cancel stamping process?</source>
        <translation>Voulez-vous vraiment annuler le tamponnage ?</translation>
    </message>
    <message>
        <source>%1: </source>
        <translation>%1 : </translation>
    </message>
</context>
<context>
    <name>TRunWording</name>
    <message>
        <source>Source: %1; Destination: %2; Files: %3</source>
        <translation>Source : %1 ; destination : %2 ; fichiers : %3</translation>
    </message>
    <message>
        <source>%1 would be stamped as %2%3</source>
        <translation>%1 serait tamponnée en %2%3</translation>
    </message>
    <message>
        <source>%1 successfully stamped%2</source>
        <translation>%1 tamponnée avec succès%2</translation>
    </message>
    <message>
        <source>%1 already stamped in the destination%2</source>
        <translation>%1 déjà tamponnée dans la destination%2</translation>
    </message>
    <message>
        <source>%1 already stamped%2</source>
        <translation>%1 déjà tamponnée%2</translation>
    </message>
    <message>
        <source>%1 skipped with missing data%2</source>
        <translation>%1 ignorée, données manquantes%2</translation>
    </message>
    <message>
        <source>%1 skipped: the stamp does not fit inside the photo%2</source>
        <translation>%1 ignorée : le tampon ne tient pas dans la photo%2</translation>
    </message>
    <message>
        <source>%1 loading failed (%2)%3</source>
        <translation>%1 échec du chargement (%2)%3</translation>
    </message>
    <message>
        <source>%1 decompression failed (%2)%3</source>
        <translation>%1 échec de la décompression (%2)%3</translation>
    </message>
    <message>
        <source>%1 saving failed (%2)%3</source>
        <translation>%1 échec de l&apos;enregistrement (%2)%3</translation>
    </message>
    <message>
        <source>%1 assigning bitmap failed (%2)%3</source>
        <translation>%1 échec de l&apos;attribution de l&apos;image (%2)%3</translation>
    </message>
    <message>
        <source>%1 %2 failed (%3)%4</source>
        <translation>%1 échec : %2 (%3)%4</translation>
    </message>
    <message>
        <source>%1 copy failed (%2)</source>
        <translation>%1 échec de la copie (%2)</translation>
    </message>
    <message>
        <source>%1 skipped: %2%3</source>
        <translation>%1 ignorée : %2%3</translation>
    </message>
    <message>
        <source>, would be copied to %1</source>
        <translation>, serait copiée vers %1</translation>
    </message>
    <message>
        <source>; copy failed (%1)</source>
        <translation> ; échec de la copie (%1)</translation>
    </message>
    <message>
        <source> (in place of a damaged file)</source>
        <translation> (à la place d&apos;un fichier endommagé)</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>%1 description mark failed</source>
        <translation>%1 échec de la marque dans la description</translation>
    </message>
    <message>
        <source>%1 assigning EXIF data failed</source>
        <translation>%1 échec de la reprise des données EXIF</translation>
    </message>
    <message>
        <source>%1 assigning IPTC data failed</source>
        <translation>%1 échec de la reprise des données IPTC</translation>
    </message>
    <message>
        <source>%1 assigning XMP data failed</source>
        <translation>%1 échec de la reprise des données XMP</translation>
    </message>
    <message>
        <source>%1 assigning thumbnail failed</source>
        <translation>%1 échec de la reprise de la vignette</translation>
    </message>
    <message>
        <source>%1 assigning other segments failed</source>
        <translation>%1 échec de la reprise des autres segments</translation>
    </message>
    <message>
        <source>%1 assigning ICC profile failed</source>
        <translation>%1 échec de la reprise du profil ICC</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: %2</source>
        <translation>%1 vignette omise : %2</translation>
    </message>
    <message>
        <source>%1 written without %2 (its format&apos;s library cannot write them)</source>
        <translation>%1 écrite sans %2 (la bibliothèque de son format ne sait pas les écrire)</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: it cannot be read in the photo</source>
        <translation>%1 vignette omise : elle ne peut pas être lue dans la photo</translation>
    </message>
    <message>
        <source>lossless mode is for JPEG photos</source>
        <translation>le mode sans perte est réservé aux photos JPEG</translation>
    </message>
    <message>
        <source>a frame re-encodes the whole picture</source>
        <translation>un cadre réencode toute l&apos;image</translation>
    </message>
    <message>
        <source>%1 re-encoded: %2</source>
        <translation>%1 réencodée : %2</translation>
    </message>
    <message>
        <source>%1 was replaced during the run</source>
        <translation>%1 a été remplacé pendant le traitement</translation>
    </message>
    <message>
        <source>Saving log file %1 failed (%2)</source>
        <translation>Échec de l&apos;enregistrement du journal %1 (%2)</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>raison inconnue</translation>
    </message>
    <message>
        <source>cannot create folder %1: %2</source>
        <translation>impossible de créer le dossier %1 : %2</translation>
    </message>
    <message>
        <source>%1 is one of the source&apos;s folders</source>
        <translation>%1 est l&apos;un des dossiers de la source</translation>
    </message>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>le nom n&apos;est pas valide dans l&apos;encodage des noms de fichiers du système</translation>
    </message>
    <message>
        <source>Please select source folder first!</source>
        <translation>Veuillez d&apos;abord choisir le dossier source !</translation>
    </message>
    <message>
        <source>Please select destination folder first!</source>
        <translation>Veuillez d&apos;abord choisir le dossier de destination !</translation>
    </message>
    <message>
        <source>Source folder %1 does not exist!</source>
        <translation>Le dossier source %1 n&apos;existe pas !</translation>
    </message>
    <message>
        <source>No photos found!</source>
        <translation>Aucune photo trouvée !</translation>
    </message>
    <message>
        <source>Please enter some text to stamp!</source>
        <translation>Veuillez saisir un texte à tamponner !</translation>
    </message>
    <message>
        <source>Destination folder is the same as the source folder!</source>
        <translation>Le dossier de destination est le même que le dossier source !</translation>
    </message>
    <message>
        <source>Output folder %1 is the source folder or one of its sub-folders!</source>
        <translation>Le dossier de sortie %1 est le dossier source ou l&apos;un de ses sous-dossiers !</translation>
    </message>
    <message>
        <source>Stamping image &quot;%1&quot;...</source>
        <translation>Tamponnage de l&apos;image « %1 »...</translation>
    </message>
    <message>
        <source>No photos stamped!</source>
        <translation>Aucune photo tamponnée !</translation>
    </message>
    <message>
        <source>%1 of them already in the destination, </source>
        <translation>dont %1 déjà dans la destination, </translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.</source>
        <translation>Arrêté après %1 photos sur %2 (%3 tamponnées, %4%5 ignorées, %6 en échec) en %7.</translation>
    </message>
    <message>
        <source>%1 skipped, %2 failed</source>
        <translation>%1 ignorées, %2 en échec</translation>
    </message>
    <message>
        <source>No photos stamped! %1.</source>
        <translation>Aucune photo tamponnée ! %1.</translation>
    </message>
    <message>
        <source>Dry run: no photos would be stamped; nothing was written.</source>
        <translation>Essai à blanc : aucune photo ne serait tamponnée ; rien n&apos;a été écrit.</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully in %2!</source>
        <translation>
            <numerusform>%n photo sur %1 tamponnée avec succès en %2 !</numerusform>
            <numerusform>%n photos sur %1 tamponnées avec succès en %2 !</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n other file(s) left alone.</source>
        <translation>
            <numerusform> %n autre fichier laissé tel quel.</numerusform>
            <numerusform> %n autres fichiers laissés tels quels.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully (%2) in %3!</source>
        <translation>
            <numerusform>%n photo sur %1 tamponnée avec succès (%2) en %3 !</numerusform>
            <numerusform>%n photos sur %1 tamponnées avec succès (%2) en %3 !</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dry run: %n of %1 photo(s) would be stamped; nothing was written.</source>
        <translation>
            <numerusform>Essai à blanc : %n photo sur %1 serait tamponnée ; rien n&apos;a été écrit.</numerusform>
            <numerusform>Essai à blanc : %n photos sur %1 seraient tamponnées ; rien n&apos;a été écrit.</numerusform>
        </translation>
    </message>
    <message>
        <source>Lossless mode is off for this run: resized photos are encoded whole</source>
        <translation>Mode sans perte désactivé pour ce traitement : les photos redimensionnées sont réencodées entièrement</translation>
    </message>
    <message>
        <source>%1 XMP left out: it cannot be read, so its location could not be removed</source>
        <translation>%1 XMP omis : il ne peut pas être lu, donc sa localisation n&apos;a pas pu être retirée</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
<context>
    <name>TSettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Same as the source</source>
        <translation>Comme la source</translation>
    </message>
    <message>
        <source>Each photo at the quality estimated from its own compression, so that it keeps about its size</source>
        <translation>Chaque photo à la qualité estimée d&apos;après sa propre compression, pour qu&apos;elle garde à peu près sa taille</translation>
    </message>
    <message>
        <source>Fixed:</source>
        <translation>Fixe :</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>How many photos are stamped at once. Automatic: one per processor, fewer when memory is short. The stamped photos and the log are the same whatever the number.</source>
        <translation>Nombre de photos tamponnées en même temps. Automatique : une par processeur, moins si la mémoire manque. Les photos tamponnées et le journal sont les mêmes quel que soit ce nombre.</translation>
    </message>
    <message>
        <source>Photos stamped at once:</source>
        <translation>Photos tamponnées en même temps :</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Séparateur</translation>
    </message>
    <message>
        <source>Stamp photos in source folder subfolders</source>
        <translation>Tamponner les photos des sous-dossiers du dossier source</translation>
    </message>
    <message>
        <source>Copy unstamped photos to a subfolder</source>
        <translation>Copier les photos non tamponnées dans un sous-dossier</translation>
    </message>
    <message>
        <source>Trim tag leading and trailing spaces</source>
        <translation>Supprimer les espaces au début et à la fin des balises</translation>
    </message>
    <message>
        <source>Force stamping already stamped photos</source>
        <translation>Forcer le tamponnage des photos déjà tamponnées</translation>
    </message>
    <message>
        <source>Keep Thumbnail, IPTC and XMP data</source>
        <translation>Conserver la vignette et les données IPTC et XMP</translation>
    </message>
    <message>
        <source>Log errors and unstamped files information only</source>
        <translation>Ne journaliser que les erreurs et les fichiers non tamponnés</translation>
    </message>
    <message>
        <source>Automatically save log file in destination folder</source>
        <translation>Enregistrer automatiquement le journal dans le dossier de destination</translation>
    </message>
    <message>
        <source>Automatically open destination folder after finishing</source>
        <translation>Ouvrir automatiquement le dossier de destination à la fin</translation>
    </message>
    <message>
        <source>Shutdown PC when done</source>
        <translation>Éteindre l&apos;ordinateur à la fin</translation>
    </message>
    <message>
        <source>Smaller files</source>
        <translation>Fichiers plus petits</translation>
    </message>
    <message>
        <source>Huffman tables fitted to each photo: the same pixels in a file a few per cent smaller</source>
        <translation>Tables de Huffman ajustées à chaque photo : les mêmes pixels dans un fichier plus petit de quelques pour cent</translation>
    </message>
    <message>
        <source>Keep the photo&apos;s own compression outside the stamp</source>
        <translation>Garder la compression d&apos;origine de la photo hors du tampon</translation>
    </message>
    <message>
        <source>Only the blocks under the stamp are encoded again, with the photo&apos;s own quantisation tables and, wherever they have codes for the new blocks, its own Huffman tables (the log tells when they had to be refitted); the rest of the photo is kept exactly as it was. The quality then applies only to photos that have to be encoded whole (CMYK photos, for one).</source>
        <translation>Seuls les blocs sous le tampon sont réencodés, avec les tables de quantification de la photo et, là où elles ont des codes pour les nouveaux blocs, ses propres tables de Huffman (le journal indique quand il a fallu les réajuster) ; le reste de la photo est gardé exactement tel quel. La qualité ne s&apos;applique alors qu&apos;aux photos qui doivent être réencodées entièrement (les photos CMJN, par exemple).</translation>
    </message>
    <message>
        <source>Keep the camera&apos;s previews unchanged</source>
        <translation>Laisser inchangés les aperçus de l&apos;appareil</translation>
    </message>
    <message>
        <source>The thumbnail and the other previews in the file stay as the camera made them, without the stamp; otherwise they are made again from the stamped photo.</source>
        <translation>La vignette et les autres aperçus du fichier restent tels que l&apos;appareil les a faits, sans le tampon ; sinon ils sont refaits à partir de la photo tamponnée.</translation>
    </message>
    <message>
        <source>Write photos of other formats as JPEG</source>
        <translation>Écrire les photos d&apos;autres formats en JPEG</translation>
    </message>
    <message>
        <source>A photo that is not a JPEG is written as a JPEG named .jpg, with its metadata and colour profile; otherwise each photo keeps its own format. JPEG photos stay as they are.</source>
        <translation>Une photo qui n&apos;est pas un JPEG est écrite en JPEG nommé .jpg, avec ses métadonnées et son profil de couleur ; sinon chaque photo garde son propre format. Les photos JPEG restent telles quelles.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source> Quality </source>
        <translation> Qualité </translation>
    </message>
    <message>
        <source> Date </source>
        <translation> Date </translation>
    </message>
    <message>
        <source> Time </source>
        <translation> Heure </translation>
    </message>
    <message>
        <source>+1h, -1d 2h 30m</source>
        <translation>+1h, -1d 2h 30m</translation>
    </message>
    <message>
        <source>Corrects the camera&apos;s clock in what is stamped: days (d), hours (h), minutes (m) and seconds (s), with + or -; 0 for none. The photo&apos;s own dates are never changed.</source>
        <translation>Corrige l&apos;horloge de l&apos;appareil dans ce qui est tamponné : jours (d), heures (h), minutes (m) et secondes (s), avec + ou - ; 0 pour aucune. Les dates de la photo elle-même ne sont jamais modifiées.</translation>
    </message>
    <message>
        <source>Clock correction:</source>
        <translation>Correction d&apos;horloge :</translation>
    </message>
    <message>
        <source>The zone the stamped dates are shown in. A date is moved only when the zone it was recorded in is known.</source>
        <translation>Le fuseau horaire dans lequel les dates tamponnées sont affichées. Une date n&apos;est déplacée que si le fuseau où elle a été enregistrée est connu.</translation>
    </message>
    <message>
        <source>As recorded</source>
        <translation>Tel qu&apos;enregistré</translation>
    </message>
    <message>
        <source>The photo&apos;s own zone</source>
        <translation>Le fuseau de la photo</translation>
    </message>
    <message>
        <source>UTC%1</source>
        <translation>UTC%1</translation>
    </message>
    <message>
        <source>Zone:</source>
        <translation>Fuseau :</translation>
    </message>
    <message>
        <source>Date photos without a date by their file&apos;s time</source>
        <translation>Dater les photos sans date d&apos;après l&apos;heure de leur fichier</translation>
    </message>
    <message>
        <source>The file&apos;s modification time is often when the photo was copied, not when it was taken</source>
        <translation>L&apos;heure de modification du fichier est souvent celle de la copie de la photo, pas celle de la prise de vue</translation>
    </message>
    <message>
        <source> Clock and zone of the stamped dates </source>
        <translation> Horloge et fuseau des dates tamponnées </translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>Impossible d&apos;enregistrer les paramètres !</translation>
    </message>
    <message>
        <source>Type a correction such as +1h, -1d 2h 30m or -0:30 (at most 9999 days), or 0 for none.</source>
        <translation>Saisissez une correction comme +1h, -1d 2h 30m ou -0:30 (9999 jours au plus), ou 0 pour aucune.</translation>
    </message>
    <message>
        <source>As the system</source>
        <translation>Comme le système</translation>
    </message>
    <message>
        <source>The window&apos;s language, from the next start on</source>
        <translation>La langue de la fenêtre, à partir du prochain démarrage</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>(after a restart)</source>
        <translation>(après un redémarrage)</translation>
    </message>
    <message>
        <source>Stamps photos even if they carry the mark of an earlier run, in either place</source>
        <translation>Tamponne les photos même si elles portent la marque d&apos;un traitement précédent, à l&apos;un ou l&apos;autre endroit</translation>
    </message>
    <message>
        <source>Asked once per run, when the first such photo is met; the answer goes for the rest of the run</source>
        <translation>Demandé une fois par traitement, à la première photo concernée ; la réponse vaut pour le reste du traitement</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Garder les deux (numérotés)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Demander</translation>
    </message>
    <message>
        <source>When a stamped photo is already in the destination:</source>
        <translation>Si une photo tamponnée est déjà dans la destination :</translation>
    </message>
    <message>
        <source>Mark stamped photos (Recommended)</source>
        <translation>Marquer les photos tamponnées (recommandé)</translation>
    </message>
    <message>
        <source>Prevents stamping already stamped photos; either mark is found</source>
        <translation>Évite de tamponner les photos déjà tamponnées ; l&apos;une ou l&apos;autre marque est reconnue</translation>
    </message>
    <message>
        <source>Corvalen&apos;s own XMP property leaves the description, which viewers show as the caption, as it is</source>
        <translation>La propriété XMP propre à Corvalen laisse intacte la description, que les visionneuses affichent comme légende</translation>
    </message>
    <message>
        <source>in Corvalen&apos;s own XMP property</source>
        <translation>dans la propriété XMP propre à Corvalen</translation>
    </message>
    <message>
        <source>as &quot;(stamped)&quot; after the description</source>
        <translation>avec « (stamped) » après la description</translation>
    </message>
    <message>
        <source> Stamped photos </source>
        <translation> Photos tamponnées </translation>
    </message>
    <message>
        <source>Brings each photo, as it is shown, down to this size in the same pass; a smaller photo is never enlarged. The stamp is drawn on the resized photo. Resized photos are encoded whole: the lossless mode is off.</source>
        <translation>Ramène chaque photo, telle qu&apos;elle est affichée, à cette taille dans le même passage ; une photo plus petite n&apos;est jamais agrandie. Le tampon est dessiné sur la photo redimensionnée. Les photos redimensionnées sont réencodées entièrement : le mode sans perte est désactivé.</translation>
    </message>
    <message>
        <source>Own size</source>
        <translation>Taille d&apos;origine</translation>
    </message>
    <message>
        <source>Longer side</source>
        <translation>Grand côté</translation>
    </message>
    <message>
        <source>Shorter side</source>
        <translation>Petit côté</translation>
    </message>
    <message>
        <source>Fit inside</source>
        <translation>Tenir dans</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>Resize:</source>
        <translation>Redimensionner :</translation>
    </message>
    <message>
        <source>Remove the location (GPS) from the stamped photos</source>
        <translation>Retirer la localisation (GPS) des photos tamponnées</translation>
    </message>
    <message>
        <source>The EXIF GPS data and every XMP GPS property are left out of the stamped photos</source>
        <translation>Les données GPS EXIF et toutes les propriétés GPS XMP ne sont pas reprises dans les photos tamponnées</translation>
    </message>
    <message>
        <source> Export </source>
        <translation> Export </translation>
    </message>
</context>
<context>
    <name>TTagReference</name>
    <message>
        <source>Tag Reference</source>
        <translation>Référence des balises</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Balise</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Signification</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>Exemple</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Insert into the stamp text</source>
        <translation>Insérer dans le texte du tampon</translation>
    </message>
    <message>
        <source>Adds the chosen tag where the cursor is in the stamp text (or double-click a tag)</source>
        <translation>Ajoute la balise choisie à la position du curseur dans le texte du tampon (ou double-cliquez sur une balise)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Choose a source folder with photos to see what each tag gives for its first photo.</source>
        <translation>Choisissez un dossier source contenant des photos pour voir ce que donne chaque balise pour sa première photo.</translation>
    </message>
    <message>
        <source>Examples: %1 cannot be read (%2).</source>
        <translation>Exemples : %1 ne peut pas être lue (%2).</translation>
    </message>
    <message>
        <source>Examples from %1.</source>
        <translation>Exemples tirés de %1.</translation>
    </message>
</context>
</TS>
