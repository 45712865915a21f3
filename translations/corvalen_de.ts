<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BatchRun</name>
    <message>
        <source>Stamped files already in the destination: both kept, the new ones numbered</source>
        <translation>Gestempelte Dateien bereits im Ziel: beide behalten, die neuen nummeriert</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: replaced</source>
        <translation>Gestempelte Dateien bereits im Ziel: ersetzt</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: kept, their photos skipped</source>
        <translation>Gestempelte Dateien bereits im Ziel: behalten, ihre Fotos übersprungen</translation>
    </message>
</context>
<context>
    <name>ExistingQuestion</name>
    <message>
        <source>%1 of the %2 photos found are already stamped in the destination.</source>
        <translation>%1 der %2 gefundenen Fotos sind bereits im Ziel gestempelt.</translation>
    </message>
    <message>
        <source>The first of them:
%1

What should this run do with each of them? The answer goes for the whole run.</source>
        <translation>Das erste davon:
%1

Was soll dieser Durchlauf mit jedem von ihnen tun? Die Antwort gilt für den ganzen Durchlauf.</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Beide behalten (nummeriert)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
</context>
<context>
    <name>PhotoList</name>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>der Name ist in der Dateinamen-Kodierung des Systems ungültig</translation>
    </message>
    <message>
        <source>it is not in the base folder %1</source>
        <translation>es liegt nicht im Basisordner %1</translation>
    </message>
    <message>
        <source>a list of photos</source>
        <translation>eine Liste von Fotos</translation>
    </message>
    <message>
        <source> Shard %1/%2.</source>
        <translation> Teil %1/%2.</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>A preset needs a name.</source>
        <translation>Eine Vorlage braucht einen Namen.</translation>
    </message>
    <message>
        <source>A preset&apos;s name neither begins nor ends with a blank.</source>
        <translation>Der Name einer Vorlage darf nicht mit einem Leerzeichen beginnen oder enden.</translation>
    </message>
    <message>
        <source>A preset&apos;s name has at most %1 characters.</source>
        <translation>Der Name einer Vorlage darf höchstens %1 Zeichen haben.</translation>
    </message>
    <message>
        <source>A preset&apos;s name holds no control characters.</source>
        <translation>Der Name einer Vorlage darf keine Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>The settings store cannot be read.</source>
        <translation>Der Einstellungsspeicher kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The settings store cannot be written.</source>
        <translation>Der Einstellungsspeicher kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be saved: the settings store cannot be written.</source>
        <translation>Die Vorlage „%1“ konnte nicht gespeichert werden: der Einstellungsspeicher kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>There is no preset named &quot;%1&quot;.</source>
        <translation>Es gibt keine Vorlage namens „%1“.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; cannot be read: the store holds a damaged value.</source>
        <translation>Die Vorlage „%1“ kann nicht gelesen werden: der Speicher enthält einen beschädigten Wert.</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already.</source>
        <translation>Es gibt bereits eine Vorlage namens „%1“.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be renamed: the settings store cannot be written.</source>
        <translation>Die Vorlage „%1“ konnte nicht umbenannt werden: der Einstellungsspeicher kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be deleted: the settings store cannot be written.</source>
        <translation>Die Vorlage „%1“ konnte nicht gelöscht werden: der Einstellungsspeicher kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The look could not be written to &quot;%1&quot;: %2</source>
        <translation>Die Gestaltung konnte nicht in „%1“ geschrieben werden: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no file.</source>
        <translation>„%1“ ist keine Datei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is too large to be a settings file.</source>
        <translation>„%1“ ist zu groß für eine Einstellungsdatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no settings file, or cannot be read.</source>
        <translation>„%1“ ist keine Einstellungsdatei oder kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds no look.</source>
        <translation>„%1“ enthält keine Gestaltung.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a value of the wrong kind.</source>
        <translation>„%1“ enthält einen Wert vom falschen Typ.</translation>
    </message>
</context>
<context>
    <name>StampCorner</name>
    <message>
        <source>Top-Left</source>
        <translation>Oben links</translation>
    </message>
    <message>
        <source>Top-Right</source>
        <translation>Oben rechts</translation>
    </message>
    <message>
        <source>Bottom-Left</source>
        <translation>Unten links</translation>
    </message>
    <message>
        <source>Bottom-Right</source>
        <translation>Unten rechts</translation>
    </message>
    <message>
        <source>Top-Center</source>
        <translation>Oben Mitte</translation>
    </message>
    <message>
        <source>Center-Left</source>
        <translation>Mitte links</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Center-Right</source>
        <translation>Mitte rechts</translation>
    </message>
    <message>
        <source>Bottom-Center</source>
        <translation>Unten Mitte</translation>
    </message>
</context>
<context>
    <name>StampTag</name>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>the date when the original image data was generated.</source>
        <translation>das Datum, an dem die Originalbilddaten entstanden sind.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>the time when the original image data was generated.</source>
        <translation>die Uhrzeit, zu der die Originalbilddaten entstanden sind.</translation>
    </message>
    <message>
        <source>Date Digitized</source>
        <translation>Digitalisierungsdatum</translation>
    </message>
    <message>
        <source>the date when the image was stored as digital data.</source>
        <translation>das Datum, an dem das Bild als digitale Daten gespeichert wurde.</translation>
    </message>
    <message>
        <source>Time Digitized</source>
        <translation>Digitalisierungszeit</translation>
    </message>
    <message>
        <source>the time when the image was stored as digital data.</source>
        <translation>die Uhrzeit, zu der das Bild als digitale Daten gespeichert wurde.</translation>
    </message>
    <message>
        <source>Date Updated</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message>
        <source>the date when the file was changed.</source>
        <translation>das Datum, an dem die Datei geändert wurde.</translation>
    </message>
    <message>
        <source>Time Updated</source>
        <translation>Änderungszeit</translation>
    </message>
    <message>
        <source>the time when the file was changed.</source>
        <translation>die Uhrzeit, zu der die Datei geändert wurde.</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>the image author.</source>
        <translation>den Autor des Bildes.</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Thema</translation>
    </message>
    <message>
        <source>the image subject.</source>
        <translation>das Thema des Bildes.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>the image title.</source>
        <translation>den Titel des Bildes.</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>the image comments.</source>
        <translation>die Kommentare zum Bild.</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>the image description.</source>
        <translation>die Beschreibung des Bildes.</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>Stichwörter</translation>
    </message>
    <message>
        <source>the image keywords.</source>
        <translation>die Stichwörter des Bildes.</translation>
    </message>
    <message>
        <source>Owner Name</source>
        <translation>Name des Besitzers</translation>
    </message>
    <message>
        <source>the owner of the camera used.</source>
        <translation>den Besitzer der verwendeten Kamera.</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Urheberrecht</translation>
    </message>
    <message>
        <source>the copyright information.</source>
        <translation>den Urheberrechtsvermerk.</translation>
    </message>
    <message>
        <source>Unique ID</source>
        <translation>Eindeutige ID</translation>
    </message>
    <message>
        <source>the unique identifier assigned to the image.</source>
        <translation>die eindeutige Kennung des Bildes.</translation>
    </message>
    <message>
        <source>Camera Maker</source>
        <translation>Kamerahersteller</translation>
    </message>
    <message>
        <source>the camera maker.</source>
        <translation>den Hersteller der Kamera.</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>Kameramodell</translation>
    </message>
    <message>
        <source>the camera model.</source>
        <translation>das Kameramodell.</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>the software version.</source>
        <translation>die Softwareversion.</translation>
    </message>
    <message>
        <source>F-Stop</source>
        <translation>Blende</translation>
    </message>
    <message>
        <source>the F number.</source>
        <translation>die Blendenzahl.</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation>Brennweite</translation>
    </message>
    <message>
        <source>the focal length.</source>
        <translation>die Brennweite.</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>Belichtungszeit</translation>
    </message>
    <message>
        <source>the exposure time.</source>
        <translation>die Belichtungszeit.</translation>
    </message>
    <message>
        <source>ISO Speed</source>
        <translation>ISO-Wert</translation>
    </message>
    <message>
        <source>the ISO speed.</source>
        <translation>den ISO-Wert.</translation>
    </message>
    <message>
        <source>Digital Zoom</source>
        <translation>Digitalzoom</translation>
    </message>
    <message>
        <source>the image digital zoom.</source>
        <translation>den Digitalzoom des Bildes.</translation>
    </message>
    <message>
        <source>Image Width</source>
        <translation>Bildbreite</translation>
    </message>
    <message>
        <source>the image width in pixels.</source>
        <translation>die Bildbreite in Pixeln.</translation>
    </message>
    <message>
        <source>Image Height</source>
        <translation>Bildhöhe</translation>
    </message>
    <message>
        <source>the image height in pixels.</source>
        <translation>die Bildhöhe in Pixeln.</translation>
    </message>
    <message>
        <source>GPS Altitude</source>
        <translation>GPS-Höhe</translation>
    </message>
    <message>
        <source>the GPS altitude.</source>
        <translation>die GPS-Höhe.</translation>
    </message>
    <message>
        <source>GPS Latitude</source>
        <translation>GPS-Breite</translation>
    </message>
    <message>
        <source>the GPS latitude.</source>
        <translation>den GPS-Breitengrad.</translation>
    </message>
    <message>
        <source>GPS Longitude</source>
        <translation>GPS-Länge</translation>
    </message>
    <message>
        <source>the GPS longitude.</source>
        <translation>den GPS-Längengrad.</translation>
    </message>
    <message>
        <source>GPS Speed</source>
        <translation>GPS-Geschwindigkeit</translation>
    </message>
    <message>
        <source>the GPS speed.</source>
        <translation>die GPS-Geschwindigkeit.</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>the photo&apos;s file name without folder and extension.</source>
        <translation>den Dateinamen des Fotos ohne Ordner und Endung.</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>the name of the photo&apos;s folder.</source>
        <translation>den Namen des Ordners, in dem das Foto liegt.</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>the lens model.</source>
        <translation>das Objektivmodell.</translation>
    </message>
    <message>
        <source>GPS Position</source>
        <translation>GPS-Position</translation>
    </message>
    <message>
        <source>the GPS latitude and longitude in degrees, minutes and seconds.</source>
        <translation>GPS-Breite und -Länge in Grad, Minuten und Sekunden.</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Zähler</translation>
    </message>
    <message>
        <source>the photo&apos;s number in the run (%counter:4% gives 0001, 0002, ...).</source>
        <translation>die Nummer des Fotos im Durchlauf (%counter:4% ergibt 0001, 0002, ...).</translation>
    </message>
    <message>
        <source>Date Time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>the date and time when the original image data was generated.</source>
        <translation>Datum und Uhrzeit, zu denen die Originalbilddaten entstanden sind.</translation>
    </message>
    <message>
        <source>Tag or Text</source>
        <translation>Platzhalter oder Text</translation>
    </message>
    <message>
        <source>a tag with the text shown when the photo lacks it (%tag|text%).</source>
        <translation>einen Platzhalter mit dem Text, der erscheint, wenn dem Foto der Wert fehlt (%tag|text%).</translation>
    </message>
    <message>
        <source>Part Left Out When Empty</source>
        <translation>Teil, der leer entfällt</translation>
    </message>
    <message>
        <source>a part in brackets, left out whole when a tag in it is empty (selected text is put in the brackets; [[ and ]] are brackets as they are).</source>
        <translation>einen Teil in Klammern, der ganz entfällt, wenn ein Platzhalter darin leer ist (markierter Text kommt in die Klammern; [[ und ]] sind Klammern, wie sie sind).</translation>
    </message>
    <message>
        <source>Required Tag</source>
        <translation>Pflicht-Platzhalter</translation>
    </message>
    <message>
        <source>a tag the photo needs: a photo without it is skipped with missing data (%!tag%).</source>
        <translation>einen Platzhalter, den das Foto braucht: ein Foto ohne ihn wird wegen fehlender Daten übersprungen (%!tag%).</translation>
    </message>
</context>
<context>
    <name>TAboutDialog</name>
    <message>
        <source>EXIF, IPTC and XMP are read and written by the Corvalen Metadata Library, library version %1.

Thanks to everyone who tried the early versions, reported problems and sent sample photos from their cameras.</source>
        <translation>EXIF, IPTC und XMP werden von der Corvalen Metadata Library gelesen und geschrieben, Bibliotheksversion %1.

Dank an alle, die die frühen Versionen ausprobiert, Probleme gemeldet und Beispielfotos ihrer Kameras geschickt haben.</translation>
    </message>
    <message>
        <source>version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Corvalen</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Danksagung</translation>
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
        <translation>Ordner</translation>
    </message>
    <message>
        <source> Root </source>
        <translation> Stamm </translation>
    </message>
    <message>
        <source>Default suggested output subfolder</source>
        <translation>Standardmäßig vorgeschlagener Ausgabe-Unterordner</translation>
    </message>
    <message>
        <source> Stamped </source>
        <translation> Gestempelt </translation>
    </message>
    <message>
        <source>Successfully stamped photos subfolder</source>
        <translation>Unterordner für erfolgreich gestempelte Fotos</translation>
    </message>
    <message>
        <source> Unstamped </source>
        <translation> Ungestempelt </translation>
    </message>
    <message>
        <source>Unstamped photos subfolder</source>
        <translation>Unterordner für nicht gestempelte Fotos</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TFontDialog</name>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Schriftschnitt</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Enable text background</source>
        <translation>Texthintergrund einschalten</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Share of the photo&apos;s side, as the photo is shown, that the longest line spans</source>
        <translation>Anteil der Fotoseite (wie das Foto angezeigt wird), den die längste Zeile einnimmt</translation>
    </message>
    <message>
        <source>Side of the photo the automatic size and per cent offsets are measured on</source>
        <translation>Seite des Fotos, an der die automatische Größe und Abstände in Prozent gemessen werden</translation>
    </message>
    <message>
        <source> Font </source>
        <translation> Schrift </translation>
    </message>
    <message>
        <source>Auto size:</source>
        <translation>Autom. Größe:</translation>
    </message>
    <message>
        <source> Color </source>
        <translation> Farbe </translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Draw an outline round the letters</source>
        <translation>Eine Kontur um die Buchstaben zeichnen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Outline width in pixels (Auto: a share of the font size)</source>
        <translation>Konturbreite in Pixeln (Auto: ein Anteil der Schriftgröße)</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Schatten</translation>
    </message>
    <message>
        <source>Draw a soft shadow under the text</source>
        <translation>Einen weichen Schatten unter den Text zeichnen</translation>
    </message>
    <message>
        <source>Opacity of the text</source>
        <translation>Deckkraft des Textes</translation>
    </message>
    <message>
        <source>Opacity of the background box</source>
        <translation>Deckkraft des Hintergrundkastens</translation>
    </message>
    <message>
        <source> Effects </source>
        <translation> Effekte </translation>
    </message>
    <message>
        <source>Opacity: text</source>
        <translation>Deckkraft: Text</translation>
    </message>
    <message>
        <source>box</source>
        <translation>Kasten</translation>
    </message>
    <message>
        <source> Preview </source>
        <translation> Vorschau </translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>der kürzeren Seite</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>der längeren Seite</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>der Breite</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>der Höhe</translation>
    </message>
    <message>
        <source>Shown at %1 % of its size</source>
        <translation>Angezeigt mit %1 % seiner Größe</translation>
    </message>
    <message>
        <source>Sample Text</source>
        <translation>Beispieltext</translation>
    </message>
</context>
<context>
    <name>TLogWindow</name>
    <message>
        <source>Text Documents (*.txt)</source>
        <translation>Textdokumente (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Auto scroll lines</source>
        <translation>Mitscrollen</translation>
    </message>
    <message>
        <source>Cannot save %1</source>
        <translation>%1 kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Do you really want to clear the log?</source>
        <translation>Soll das Protokoll wirklich geleert werden?</translation>
    </message>
    <message>
        <source>Log copied to the clipboard.</source>
        <translation>Protokoll in die Zwischenablage kopiert.</translation>
    </message>
</context>
<context>
    <name>TLogoDialog</name>
    <message>
        <source>Logo and frame</source>
        <translation>Logo und Rahmen</translation>
    </message>
    <message>
        <source>No logo</source>
        <translation>Kein Logo</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keines</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>der kürzeren Seite</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>der längeren Seite</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>der Breite</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>der Höhe</translation>
    </message>
    <message>
        <source>Left of the text</source>
        <translation>Links vom Text</translation>
    </message>
    <message>
        <source>Above the text</source>
        <translation>Über dem Text</translation>
    </message>
    <message>
        <source>Alone, without the text</source>
        <translation>Allein, ohne Text</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Frame: the stamp on a strip added to the photo</source>
        <translation>Rahmen: der Stempel auf einem Streifen, der dem Foto angefügt wird</translation>
    </message>
    <message>
        <source>Under the photo</source>
        <translation>Unter dem Foto</translation>
    </message>
    <message>
        <source>All around the photo</source>
        <translation>Rund um das Foto</translation>
    </message>
    <message>
        <source> % of the shorter side</source>
        <translation> % der kürzeren Seite</translation>
    </message>
    <message>
        <source>RRGGBB</source>
        <translation>RRGGBB</translation>
    </message>
    <message>
        <source>Strip</source>
        <translation>Streifen</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>Colour (hex RGB)</source>
        <translation>Farbe (hex RGB)</translation>
    </message>
    <message>
        <source>PNG or SVG file</source>
        <translation>PNG- oder SVG-Datei</translation>
    </message>
    <message>
        <source>Size (longer side)</source>
        <translation>Größe (längere Seite)</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Platzierung</translation>
    </message>
    <message>
        <source>Position when alone</source>
        <translation>Position, wenn allein</translation>
    </message>
    <message>
        <source>Offset X, Y when alone</source>
        <translation>Abstand X, Y, wenn allein</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Logos (*.png *.svg *.svgz);;All files (*)</source>
        <translation>Logos (*.png *.svg *.svgz);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>TLogoWording</name>
    <message>
        <source>its picture is larger than %1 pixels a side</source>
        <translation>sein Bild ist größer als %1 Pixel pro Seite</translation>
    </message>
    <message>
        <source>it is a damaged PNG picture (%1)</source>
        <translation>es ist ein beschädigtes PNG-Bild (%1)</translation>
    </message>
    <message>
        <source>The logo &apos;%1&apos; cannot be used: %2.</source>
        <translation>Das Logo &apos;%1&apos; kann nicht verwendet werden: %2.</translation>
    </message>
    <message>
        <source>the file is larger than %1 MB</source>
        <translation>die Datei ist größer als %1 MB</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it is a damaged SVG picture</source>
        <translation>es ist ein beschädigtes SVG-Bild</translation>
    </message>
    <message>
        <source>it is neither a PNG nor an SVG picture</source>
        <translation>es ist weder ein PNG- noch ein SVG-Bild</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Failed to load settings!</source>
        <translation>Die Einstellungen konnten nicht geladen werden!</translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden!</translation>
    </message>
    <message>
        <source> Folders </source>
        <translation> Ordner </translation>
    </message>
    <message>
        <source>Select pictures source folder to process...</source>
        <translation>Quellordner der zu bearbeitenden Bilder wählen...</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Select processed pictures destination folder...</source>
        <translation>Zielordner für die bearbeiteten Bilder wählen...</translation>
    </message>
    <message>
        <source> Stamp </source>
        <translation> Stempel </translation>
    </message>
    <message>
        <source>Enter any text to stamp or insert EXIF tags from the drop-down menu</source>
        <translation>Beliebigen Text zum Stempeln eingeben oder EXIF-Platzhalter aus der Liste einfügen</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Logo, frame</source>
        <translation>Logo, Rahmen</translation>
    </message>
    <message>
        <source>Stamp a PNG or SVG logo beside the text or alone, or lay the stamp out on a strip added to the photo</source>
        <translation>Ein PNG- oder SVG-Logo neben dem Text oder allein stempeln, oder den Stempel auf einem angefügten Streifen anordnen</translation>
    </message>
    <message>
        <source>Stamp position</source>
        <translation>Position des Stempels</translation>
    </message>
    <message>
        <source>Horizontal offset</source>
        <translation>Horizontaler Abstand</translation>
    </message>
    <message>
        <source>Vertical offset</source>
        <translation>Vertikaler Abstand</translation>
    </message>
    <message>
        <source>Offsets in pixels, or in per cent of the side of the photo the size is measured on</source>
        <translation>Abstände in Pixeln oder in Prozent der Fotoseite, an der die Größe gemessen wird</translation>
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
        <translation>Platzhalter einfügen</translation>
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
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Stempeln</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Corvalen</translation>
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
        <translation>Fügt %1 ein</translation>
    </message>
    <message>
        <source>Select source folder</source>
        <translation>Quellordner wählen</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Zielordner wählen</translation>
    </message>
    <message>
        <source>Please enter a valid number between 0 and %1!</source>
        <translation>Bitte eine gültige Zahl zwischen 0 und %1 eingeben!</translation>
    </message>
    <message>
        <source>Do you really want to exit while stamping photos?</source>
        <translation>Wirklich beenden, während Fotos gestempelt werden?</translation>
    </message>
    <message>
        <source>Tag reference...</source>
        <translation>Platzhalter-Übersicht...</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <source>Tag Reference</source>
        <translation>Platzhalter-Übersicht</translation>
    </message>
    <message>
        <source>The destination folder %1 could not be opened: no file manager was found.</source>
        <translation>Der Zielordner %1 konnte nicht geöffnet werden: kein Dateimanager gefunden.</translation>
    </message>
    <message>
        <source>No file manager opened the destination folder (see &quot;Automatically open destination folder after finishing&quot; in the settings).</source>
        <translation>Kein Dateimanager hat den Zielordner geöffnet (siehe „Zielordner nach dem Abschluss automatisch öffnen“ in den Einstellungen).</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Tags come from each photo&apos;s EXIF data; plain text needs none.</source>
        <translation>Platzhalter stammen aus den EXIF-Daten jedes Fotos; einfacher Text braucht keine.</translation>
    </message>
    <message>
        <source>Photos (%1);;All files (*)</source>
        <translation>Fotos (%1);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Photos...</source>
        <translation>Fotos...</translation>
    </message>
    <message>
        <source>Choose photos...</source>
        <translation>Fotos wählen...</translation>
    </message>
    <message>
        <source>Choose photos</source>
        <translation>Fotos wählen</translation>
    </message>
    <message>
        <source>1 photo selected</source>
        <translation>1 Foto ausgewählt</translation>
    </message>
    <message>
        <source>%1 photos selected</source>
        <translation>%1 Fotos ausgewählt</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>Beobachten</translation>
    </message>
    <message>
        <source>Watch the source folder: stamp every photo that arrives in it once it is whole, until released</source>
        <translation>Quellordner beobachten: jedes neu ankommende Foto stempeln, sobald es vollständig ist, bis die Taste gelöst wird</translation>
    </message>
    <message>
        <source>Watching %1</source>
        <translation>Beobachte %1</translation>
    </message>
</context>
<context>
    <name>TManualWindow</name>
    <message>
        <source>Corvalen Manual</source>
        <translation>Corvalen-Handbuch</translation>
    </message>
    <message>
        <source>The manual is missing from this build.</source>
        <translation>Das Handbuch fehlt in diesem Build.</translation>
    </message>
    <message>
        <source>Find in the manual</source>
        <translation>Im Handbuch suchen</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TPresetBar</name>
    <message>
        <source>Preset</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>Switch to another saved look: text, font, place, effects, logo, frame and output choices (the folders stay)</source>
        <translation>Zu einer anderen gespeicherten Gestaltung wechseln: Text, Schrift, Position, Effekte, Logo, Rahmen und Ausgabeoptionen (die Ordner bleiben)</translation>
    </message>
    <message>
        <source>No preset</source>
        <translation>Keine Vorlage</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>The look differs from the preset in use; Save keeps the changes in it</source>
        <translation>Die Gestaltung weicht von der verwendeten Vorlage ab; Speichern übernimmt die Änderungen in sie</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Keep the look in use in its preset (or in a new one)</source>
        <translation>Die aktuelle Gestaltung in ihrer Vorlage speichern (oder in einer neuen)</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Save as new preset...</source>
        <translation>Als neue Vorlage speichern...</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Umbenennen...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Export the look to a file...</source>
        <translation>Gestaltung in eine Datei exportieren...</translation>
    </message>
    <message>
        <source>Import a look file as a preset...</source>
        <translation>Gestaltungsdatei als Vorlage importieren...</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Corvalen looks (*.conf);;All files (*)</source>
        <translation>Corvalen-Gestaltungen (*.conf);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Import a look file</source>
        <translation>Gestaltungsdatei importieren</translation>
    </message>
    <message>
        <source>Export the look</source>
        <translation>Gestaltung exportieren</translation>
    </message>
    <message>
        <source>No preset is in use: Save keeps the look in use as one</source>
        <translation>Keine Vorlage in Verwendung: Speichern legt die aktuelle Gestaltung als Vorlage ab</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved</source>
        <translation>Die Gestaltung hat sich geändert, seit die Vorlage „%1“ gespeichert wurde</translation>
    </message>
    <message>
        <source>The look is the preset &quot;%1&quot;</source>
        <translation>Die Gestaltung entspricht der Vorlage „%1“</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already. Replace it?</source>
        <translation>Es gibt bereits eine Vorlage namens „%1“. Ersetzen?</translation>
    </message>
    <message>
        <source>The look is saved in the preset &quot;%1&quot;.</source>
        <translation>Die Gestaltung ist in der Vorlage „%1“ gespeichert.</translation>
    </message>
    <message>
        <source>Save as new preset</source>
        <translation>Als neue Vorlage speichern</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Vorlage umbenennen</translation>
    </message>
    <message>
        <source>New name of the preset &quot;%1&quot;:</source>
        <translation>Neuer Name der Vorlage „%1“:</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;? The look in use stays as it is.</source>
        <translation>Die Vorlage „%1“ löschen? Die aktuelle Gestaltung bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is deleted.</source>
        <translation>Die Vorlage „%1“ ist gelöscht.</translation>
    </message>
    <message>
        <source>Look</source>
        <translation>Gestaltung</translation>
    </message>
    <message>
        <source>%1 is the settings file itself: export the look to another file.</source>
        <translation>%1 ist die Einstellungsdatei selbst: exportieren Sie die Gestaltung in eine andere Datei.</translation>
    </message>
    <message>
        <source>The look in use is exported to %1.</source>
        <translation>Die aktuelle Gestaltung ist nach %1 exportiert.</translation>
    </message>
    <message>
        <source>The look of %1 is the preset &quot;%2&quot;.</source>
        <translation>Die Gestaltung aus %1 ist nun die Vorlage „%2“.</translation>
    </message>
    <message>
        <source>Left out, as no part of a look: %1.</source>
        <translation>Weggelassen, da nicht Teil einer Gestaltung: %1.</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved. Switch to &quot;%2&quot; and leave the changes?</source>
        <translation>Die Gestaltung hat sich geändert, seit die Vorlage „%1“ gespeichert wurde. Zu „%2“ wechseln und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>The look in use is kept in no preset. Switch to &quot;%1&quot; and leave it?</source>
        <translation>Die aktuelle Gestaltung ist in keiner Vorlage gespeichert. Zu „%1“ wechseln und sie verwerfen?</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is in use.</source>
        <translation>Die Vorlage „%1“ wird verwendet.</translation>
    </message>
</context>
<context>
    <name>TPreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Previous photo</source>
        <translation>Vorheriges Foto</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Next photo</source>
        <translation>Nächstes Foto</translation>
    </message>
    <message>
        <source>This photo cannot be read (%1).</source>
        <translation>Dieses Foto kann nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <source>The stamp cannot be drawn (%1).</source>
        <translation>Der Stempel kann nicht gezeichnet werden (%1).</translation>
    </message>
    <message>
        <source>Already stamped: a run skips this photo unless forced.</source>
        <translation>Bereits gestempelt: ein Durchlauf überspringt dieses Foto, außer er wird erzwungen.</translation>
    </message>
    <message>
        <source>Not stamped: the photo lacks the data the text needs.</source>
        <translation>Nicht gestempelt: dem Foto fehlen die Daten, die der Text braucht.</translation>
    </message>
    <message>
        <source>Not stamped: the stamp does not fit inside the photo.</source>
        <translation>Nicht gestempelt: der Stempel passt nicht in das Foto.</translation>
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
        <translation>Verarbeitung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Vergangen: %1</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>, noch etwa %1</translation>
    </message>
    <message>
        <source>Do you really want to cancel stamping process?</source>
        <translation>Soll das Stempeln wirklich abgebrochen werden?</translation>
    </message>
    <message>
        <source>%1: </source>
        <translation>%1: </translation>
    </message>
</context>
<context>
    <name>TRunWording</name>
    <message>
        <source>Source: %1; Destination: %2; Files: %3</source>
        <translation>Quelle: %1; Ziel: %2; Dateien: %3</translation>
    </message>
    <message>
        <source>%1 would be stamped as %2%3</source>
        <translation>%1 würde gestempelt als %2%3</translation>
    </message>
    <message>
        <source>%1 successfully stamped%2</source>
        <translation>%1 erfolgreich gestempelt%2</translation>
    </message>
    <message>
        <source>%1 already stamped in the destination%2</source>
        <translation>%1 bereits im Ziel gestempelt%2</translation>
    </message>
    <message>
        <source>%1 already stamped%2</source>
        <translation>%1 bereits gestempelt%2</translation>
    </message>
    <message>
        <source>%1 skipped with missing data%2</source>
        <translation>%1 übersprungen, Daten fehlen%2</translation>
    </message>
    <message>
        <source>%1 skipped: the stamp does not fit inside the photo%2</source>
        <translation>%1 übersprungen: der Stempel passt nicht in das Foto%2</translation>
    </message>
    <message>
        <source>%1 loading failed (%2)%3</source>
        <translation>%1 Laden fehlgeschlagen (%2)%3</translation>
    </message>
    <message>
        <source>%1 decompression failed (%2)%3</source>
        <translation>%1 Dekomprimieren fehlgeschlagen (%2)%3</translation>
    </message>
    <message>
        <source>%1 saving failed (%2)%3</source>
        <translation>%1 Speichern fehlgeschlagen (%2)%3</translation>
    </message>
    <message>
        <source>%1 assigning bitmap failed (%2)%3</source>
        <translation>%1 Zuweisen des Bildes fehlgeschlagen (%2)%3</translation>
    </message>
    <message>
        <source>%1 %2 failed (%3)%4</source>
        <translation>%1 %2 fehlgeschlagen (%3)%4</translation>
    </message>
    <message>
        <source>%1 copy failed (%2)</source>
        <translation>%1 Kopieren fehlgeschlagen (%2)</translation>
    </message>
    <message>
        <source>%1 skipped: %2%3</source>
        <translation>%1 übersprungen: %2%3</translation>
    </message>
    <message>
        <source>, would be copied to %1</source>
        <translation>, würde kopiert nach %1</translation>
    </message>
    <message>
        <source>; copy failed (%1)</source>
        <translation>; Kopieren fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source> (in place of a damaged file)</source>
        <translation> (anstelle einer beschädigten Datei)</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>%1 description mark failed</source>
        <translation>%1 Beschreibungsmarke fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning EXIF data failed</source>
        <translation>%1 Übernehmen der EXIF-Daten fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning IPTC data failed</source>
        <translation>%1 Übernehmen der IPTC-Daten fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning XMP data failed</source>
        <translation>%1 Übernehmen der XMP-Daten fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning thumbnail failed</source>
        <translation>%1 Übernehmen des Vorschaubildes fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning other segments failed</source>
        <translation>%1 Übernehmen weiterer Segmente fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 assigning ICC profile failed</source>
        <translation>%1 Übernehmen des ICC-Profils fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: %2</source>
        <translation>%1 Vorschaubild weggelassen: %2</translation>
    </message>
    <message>
        <source>%1 written without %2 (its format&apos;s library cannot write them)</source>
        <translation>%1 ohne %2 geschrieben (die Bibliothek des Formats kann sie nicht schreiben)</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: it cannot be read in the photo</source>
        <translation>%1 Vorschaubild weggelassen: es kann im Foto nicht gelesen werden</translation>
    </message>
    <message>
        <source>lossless mode is for JPEG photos</source>
        <translation>der verlustfreie Modus gilt für JPEG-Fotos</translation>
    </message>
    <message>
        <source>a frame re-encodes the whole picture</source>
        <translation>ein Rahmen kodiert das ganze Bild neu</translation>
    </message>
    <message>
        <source>%1 re-encoded: %2</source>
        <translation>%1 neu kodiert: %2</translation>
    </message>
    <message>
        <source>%1 was replaced during the run</source>
        <translation>%1 wurde während des Durchlaufs ersetzt</translation>
    </message>
    <message>
        <source>Saving log file %1 failed (%2)</source>
        <translation>Speichern der Protokolldatei %1 fehlgeschlagen (%2)</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>unbekannter Grund</translation>
    </message>
    <message>
        <source>cannot create folder %1: %2</source>
        <translation>Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is one of the source&apos;s folders</source>
        <translation>%1 ist einer der Ordner der Quelle</translation>
    </message>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>der Name ist in der Dateinamen-Kodierung des Systems ungültig</translation>
    </message>
    <message>
        <source>Please select source folder first!</source>
        <translation>Bitte zuerst einen Quellordner wählen!</translation>
    </message>
    <message>
        <source>Please select destination folder first!</source>
        <translation>Bitte zuerst einen Zielordner wählen!</translation>
    </message>
    <message>
        <source>Source folder %1 does not exist!</source>
        <translation>Der Quellordner %1 existiert nicht!</translation>
    </message>
    <message>
        <source>No photos found!</source>
        <translation>Keine Fotos gefunden!</translation>
    </message>
    <message>
        <source>Please enter some text to stamp!</source>
        <translation>Bitte einen Text zum Stempeln eingeben!</translation>
    </message>
    <message>
        <source>Destination folder is the same as the source folder!</source>
        <translation>Der Zielordner ist derselbe wie der Quellordner!</translation>
    </message>
    <message>
        <source>Output folder %1 is the source folder or one of its sub-folders!</source>
        <translation>Der Ausgabeordner %1 ist der Quellordner oder einer seiner Unterordner!</translation>
    </message>
    <message>
        <source>Stamping image &quot;%1&quot;...</source>
        <translation>Stemple Bild „%1“...</translation>
    </message>
    <message>
        <source>No photos stamped!</source>
        <translation>Keine Fotos gestempelt!</translation>
    </message>
    <message>
        <source>%1 of them already in the destination, </source>
        <translation>%1 davon bereits im Ziel, </translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.</source>
        <translation>Angehalten nach %1 von %2 Fotos (%3 gestempelt, %4%5 übersprungen, %6 fehlgeschlagen) in %7.</translation>
    </message>
    <message>
        <source>%1 skipped, %2 failed</source>
        <translation>%1 übersprungen, %2 fehlgeschlagen</translation>
    </message>
    <message>
        <source>No photos stamped! %1.</source>
        <translation>Keine Fotos gestempelt! %1.</translation>
    </message>
    <message>
        <source>Dry run: no photos would be stamped; nothing was written.</source>
        <translation>Probelauf: es würden keine Fotos gestempelt; nichts wurde geschrieben.</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully in %2!</source>
        <translation>
            <numerusform>%n von %1 Foto erfolgreich gestempelt in %2!</numerusform>
            <numerusform>%n von %1 Fotos erfolgreich gestempelt in %2!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n other file(s) left alone.</source>
        <translation>
            <numerusform> %n weitere Datei unberührt gelassen.</numerusform>
            <numerusform> %n weitere Dateien unberührt gelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully (%2) in %3!</source>
        <translation>
            <numerusform>%n von %1 Foto erfolgreich gestempelt (%2) in %3!</numerusform>
            <numerusform>%n von %1 Fotos erfolgreich gestempelt (%2) in %3!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dry run: %n of %1 photo(s) would be stamped; nothing was written.</source>
        <translation>
            <numerusform>Probelauf: %n von %1 Foto würde gestempelt; nichts wurde geschrieben.</numerusform>
            <numerusform>Probelauf: %n von %1 Fotos würden gestempelt; nichts wurde geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <source>Lossless mode is off for this run: resized photos are encoded whole</source>
        <translation>Der verlustfreie Modus ist in diesem Durchlauf aus: verkleinerte Fotos werden ganz neu kodiert</translation>
    </message>
    <message>
        <source>%1 XMP left out: it cannot be read, so its location could not be removed</source>
        <translation>%1 XMP weggelassen: es kann nicht gelesen werden, daher konnte sein Standort nicht entfernt werden</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>TSettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Same as the source</source>
        <translation>Wie die Quelle</translation>
    </message>
    <message>
        <source>Each photo at the quality estimated from its own compression, so that it keeps about its size</source>
        <translation>Jedes Foto in der Qualität, die aus seiner eigenen Kompression geschätzt wird, sodass es etwa seine Größe behält</translation>
    </message>
    <message>
        <source>Fixed:</source>
        <translation>Fest:</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>How many photos are stamped at once. Automatic: one per processor, fewer when memory is short. The stamped photos and the log are the same whatever the number.</source>
        <translation>Wie viele Fotos gleichzeitig gestempelt werden. Automatisch: eines je Prozessor, weniger bei knappem Speicher. Die gestempelten Fotos und das Protokoll sind bei jeder Anzahl gleich.</translation>
    </message>
    <message>
        <source>Photos stamped at once:</source>
        <translation>Gleichzeitig gestempelte Fotos:</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Trennzeichen</translation>
    </message>
    <message>
        <source>Stamp photos in source folder subfolders</source>
        <translation>Fotos in Unterordnern des Quellordners stempeln</translation>
    </message>
    <message>
        <source>Copy unstamped photos to a subfolder</source>
        <translation>Nicht gestempelte Fotos in einen Unterordner kopieren</translation>
    </message>
    <message>
        <source>Trim tag leading and trailing spaces</source>
        <translation>Leerzeichen am Anfang und Ende der Platzhalter entfernen</translation>
    </message>
    <message>
        <source>Force stamping already stamped photos</source>
        <translation>Bereits gestempelte Fotos trotzdem stempeln</translation>
    </message>
    <message>
        <source>Keep Thumbnail, IPTC and XMP data</source>
        <translation>Vorschaubild, IPTC- und XMP-Daten behalten</translation>
    </message>
    <message>
        <source>Log errors and unstamped files information only</source>
        <translation>Nur Fehler und nicht gestempelte Dateien protokollieren</translation>
    </message>
    <message>
        <source>Automatically save log file in destination folder</source>
        <translation>Protokolldatei automatisch im Zielordner speichern</translation>
    </message>
    <message>
        <source>Automatically open destination folder after finishing</source>
        <translation>Zielordner nach dem Abschluss automatisch öffnen</translation>
    </message>
    <message>
        <source>Shutdown PC when done</source>
        <translation>Rechner nach Abschluss herunterfahren</translation>
    </message>
    <message>
        <source>Smaller files</source>
        <translation>Kleinere Dateien</translation>
    </message>
    <message>
        <source>Huffman tables fitted to each photo: the same pixels in a file a few per cent smaller</source>
        <translation>Huffman-Tabellen passend zu jedem Foto: dieselben Pixel in einer um einige Prozent kleineren Datei</translation>
    </message>
    <message>
        <source>Keep the photo&apos;s own compression outside the stamp</source>
        <translation>Die eigene Kompression des Fotos außerhalb des Stempels behalten</translation>
    </message>
    <message>
        <source>Only the blocks under the stamp are encoded again, with the photo&apos;s own quantisation tables and, wherever they have codes for the new blocks, its own Huffman tables (the log tells when they had to be refitted); the rest of the photo is kept exactly as it was. The quality then applies only to photos that have to be encoded whole (CMYK photos, for one).</source>
        <translation>Nur die Blöcke unter dem Stempel werden neu kodiert, mit den eigenen Quantisierungstabellen des Fotos und, wo sie Codes für die neuen Blöcke haben, seinen eigenen Huffman-Tabellen (das Protokoll sagt, wann sie angepasst werden mussten); der Rest des Fotos bleibt genau, wie er war. Die Qualität gilt dann nur für Fotos, die ganz neu kodiert werden müssen (zum Beispiel CMYK-Fotos).</translation>
    </message>
    <message>
        <source>Keep the camera&apos;s previews unchanged</source>
        <translation>Die Vorschaubilder der Kamera unverändert lassen</translation>
    </message>
    <message>
        <source>The thumbnail and the other previews in the file stay as the camera made them, without the stamp; otherwise they are made again from the stamped photo.</source>
        <translation>Das Vorschaubild und die übrigen Vorschauen in der Datei bleiben, wie die Kamera sie erstellt hat, ohne Stempel; sonst werden sie aus dem gestempelten Foto neu erstellt.</translation>
    </message>
    <message>
        <source>Write photos of other formats as JPEG</source>
        <translation>Fotos anderer Formate als JPEG schreiben</translation>
    </message>
    <message>
        <source>A photo that is not a JPEG is written as a JPEG named .jpg, with its metadata and colour profile; otherwise each photo keeps its own format. JPEG photos stay as they are.</source>
        <translation>Ein Foto, das kein JPEG ist, wird als JPEG mit der Endung .jpg geschrieben, mit seinen Metadaten und seinem Farbprofil; sonst behält jedes Foto sein eigenes Format. JPEG-Fotos bleiben, wie sie sind.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source> Quality </source>
        <translation> Qualität </translation>
    </message>
    <message>
        <source> Date </source>
        <translation> Datum </translation>
    </message>
    <message>
        <source> Time </source>
        <translation> Uhrzeit </translation>
    </message>
    <message>
        <source>+1h, -1d 2h 30m</source>
        <translation>+1h, -1d 2h 30m</translation>
    </message>
    <message>
        <source>Corrects the camera&apos;s clock in what is stamped: days (d), hours (h), minutes (m) and seconds (s), with + or -; 0 for none. The photo&apos;s own dates are never changed.</source>
        <translation>Korrigiert die Kamerauhr in dem, was gestempelt wird: Tage (d), Stunden (h), Minuten (m) und Sekunden (s), mit + oder -; 0 für keine. Die Daten des Fotos selbst werden nie geändert.</translation>
    </message>
    <message>
        <source>Clock correction:</source>
        <translation>Uhrkorrektur:</translation>
    </message>
    <message>
        <source>The zone the stamped dates are shown in. A date is moved only when the zone it was recorded in is known.</source>
        <translation>Die Zeitzone, in der die gestempelten Daten gezeigt werden. Ein Datum wird nur verschoben, wenn die Zone bekannt ist, in der es aufgezeichnet wurde.</translation>
    </message>
    <message>
        <source>As recorded</source>
        <translation>Wie aufgezeichnet</translation>
    </message>
    <message>
        <source>The photo&apos;s own zone</source>
        <translation>Die eigene Zone des Fotos</translation>
    </message>
    <message>
        <source>UTC%1</source>
        <translation>UTC%1</translation>
    </message>
    <message>
        <source>Zone:</source>
        <translation>Zone:</translation>
    </message>
    <message>
        <source>Date photos without a date by their file&apos;s time</source>
        <translation>Fotos ohne Datum nach der Zeit ihrer Datei datieren</translation>
    </message>
    <message>
        <source>The file&apos;s modification time is often when the photo was copied, not when it was taken</source>
        <translation>Die Änderungszeit der Datei ist oft der Zeitpunkt, zu dem das Foto kopiert wurde, nicht der, zu dem es aufgenommen wurde</translation>
    </message>
    <message>
        <source> Clock and zone of the stamped dates </source>
        <translation> Uhr und Zone der gestempelten Daten </translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Type a correction such as +1h, -1d 2h 30m or -0:30 (at most 9999 days), or 0 for none.</source>
        <translation>Geben Sie eine Korrektur wie +1h, -1d 2h 30m oder -0:30 (höchstens 9999 Tage) ein, oder 0 für keine.</translation>
    </message>
    <message>
        <source>As the system</source>
        <translation>Wie das System</translation>
    </message>
    <message>
        <source>The window&apos;s language, from the next start on</source>
        <translation>Die Sprache des Fensters, ab dem nächsten Start</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>(after a restart)</source>
        <translation>(nach einem Neustart)</translation>
    </message>
    <message>
        <source>Stamps photos even if they carry the mark of an earlier run, in either place</source>
        <translation>Stempelt Fotos auch dann, wenn sie an einer der beiden Stellen die Markierung eines früheren Durchlaufs tragen</translation>
    </message>
    <message>
        <source>Asked once per run, when the first such photo is met; the answer goes for the rest of the run</source>
        <translation>Wird einmal je Durchlauf beim ersten solchen Foto gefragt; die Antwort gilt für den Rest des Durchlaufs</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Beide behalten (nummeriert)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Fragen</translation>
    </message>
    <message>
        <source>When a stamped photo is already in the destination:</source>
        <translation>Wenn ein gestempeltes Foto schon im Ziel liegt:</translation>
    </message>
    <message>
        <source>Mark stamped photos (Recommended)</source>
        <translation>Gestempelte Fotos markieren (empfohlen)</translation>
    </message>
    <message>
        <source>Prevents stamping already stamped photos; either mark is found</source>
        <translation>Verhindert das Stempeln bereits gestempelter Fotos; beide Markierungen werden erkannt</translation>
    </message>
    <message>
        <source>Corvalen&apos;s own XMP property leaves the description, which viewers show as the caption, as it is</source>
        <translation>Die eigene XMP-Eigenschaft von Corvalen lässt die Beschreibung, die Bildbetrachter als Bildunterschrift zeigen, unverändert</translation>
    </message>
    <message>
        <source>in Corvalen&apos;s own XMP property</source>
        <translation>in der eigenen XMP-Eigenschaft von Corvalen</translation>
    </message>
    <message>
        <source>as &quot;(stamped)&quot; after the description</source>
        <translation>als „(stamped)“ nach der Beschreibung</translation>
    </message>
    <message>
        <source> Stamped photos </source>
        <translation> Gestempelte Fotos </translation>
    </message>
    <message>
        <source>Brings each photo, as it is shown, down to this size in the same pass; a smaller photo is never enlarged. The stamp is drawn on the resized photo. Resized photos are encoded whole: the lossless mode is off.</source>
        <translation>Verkleinert jedes Foto (wie es angezeigt wird) im selben Arbeitsgang auf diese Größe; ein kleineres Foto wird nie vergrößert. Der Stempel wird auf das verkleinerte Foto gezeichnet. Verkleinerte Fotos werden ganz neu kodiert: der verlustfreie Modus ist aus.</translation>
    </message>
    <message>
        <source>Own size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Longer side</source>
        <translation>Längere Seite</translation>
    </message>
    <message>
        <source>Shorter side</source>
        <translation>Kürzere Seite</translation>
    </message>
    <message>
        <source>Fit inside</source>
        <translation>Einpassen</translation>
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
        <translation>Verkleinern:</translation>
    </message>
    <message>
        <source>Remove the location (GPS) from the stamped photos</source>
        <translation>Standort (GPS) aus den gestempelten Fotos entfernen</translation>
    </message>
    <message>
        <source>The EXIF GPS data and every XMP GPS property are left out of the stamped photos</source>
        <translation>Die EXIF-GPS-Daten und alle XMP-GPS-Eigenschaften werden in den gestempelten Fotos weggelassen</translation>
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
        <translation>Platzhalter-Übersicht</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Platzhalter</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Bedeutung</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>Beispiel</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Insert into the stamp text</source>
        <translation>In den Stempeltext einfügen</translation>
    </message>
    <message>
        <source>Adds the chosen tag where the cursor is in the stamp text (or double-click a tag)</source>
        <translation>Fügt den gewählten Platzhalter an der Cursorposition im Stempeltext ein (oder Doppelklick auf einen Platzhalter)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Choose a source folder with photos to see what each tag gives for its first photo.</source>
        <translation>Wählen Sie einen Quellordner mit Fotos, um zu sehen, was jeder Platzhalter für sein erstes Foto ergibt.</translation>
    </message>
    <message>
        <source>Examples: %1 cannot be read (%2).</source>
        <translation>Beispiele: %1 kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>Examples from %1.</source>
        <translation>Beispiele aus %1.</translation>
    </message>
</context>
</TS>
