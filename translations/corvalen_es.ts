<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BatchRun</name>
    <message>
        <source>Stamped files already in the destination: both kept, the new ones numbered</source>
        <translation>Archivos estampados ya en el destino: se conservan ambos, los nuevos numerados</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: replaced</source>
        <translation>Archivos estampados ya en el destino: reemplazados</translation>
    </message>
    <message>
        <source>Stamped files already in the destination: kept, their photos skipped</source>
        <translation>Archivos estampados ya en el destino: conservados, sus fotos omitidas</translation>
    </message>
</context>
<context>
    <name>ExistingQuestion</name>
    <message>
        <source>%1 of the %2 photos found are already stamped in the destination.</source>
        <translation>%1 de las %2 fotos encontradas ya están estampadas en el destino.</translation>
    </message>
    <message>
        <source>The first of them:
%1

What should this run do with each of them? The answer goes for the whole run.</source>
        <translation>La primera de ellas:
%1

¿Qué debe hacer este proceso con cada una? La respuesta vale para todo el proceso.</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Conservar ambas (numeradas)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
</context>
<context>
    <name>PhotoList</name>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>el nombre no es válido en la codificación de nombres de archivo del sistema</translation>
    </message>
    <message>
        <source>it is not in the base folder %1</source>
        <translation>no está en la carpeta base %1</translation>
    </message>
    <message>
        <source>a list of photos</source>
        <translation>una lista de fotos</translation>
    </message>
    <message>
        <source> Shard %1/%2.</source>
        <translation> Fragmento %1/%2.</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>A preset needs a name.</source>
        <translation>Un preajuste necesita un nombre.</translation>
    </message>
    <message>
        <source>A preset&apos;s name neither begins nor ends with a blank.</source>
        <translation>El nombre de un preajuste no empieza ni termina con un espacio.</translation>
    </message>
    <message>
        <source>A preset&apos;s name has at most %1 characters.</source>
        <translation>El nombre de un preajuste tiene como mucho %1 caracteres.</translation>
    </message>
    <message>
        <source>A preset&apos;s name holds no control characters.</source>
        <translation>El nombre de un preajuste no contiene caracteres de control.</translation>
    </message>
    <message>
        <source>The settings store cannot be read.</source>
        <translation>No se puede leer el almacén de ajustes.</translation>
    </message>
    <message>
        <source>The settings store cannot be written.</source>
        <translation>No se puede escribir en el almacén de ajustes.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be saved: the settings store cannot be written.</source>
        <translation>No se pudo guardar el preajuste «%1»: no se puede escribir en el almacén de ajustes.</translation>
    </message>
    <message>
        <source>There is no preset named &quot;%1&quot;.</source>
        <translation>No hay ningún preajuste llamado «%1».</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; cannot be read: the store holds a damaged value.</source>
        <translation>No se puede leer el preajuste «%1»: el almacén contiene un valor dañado.</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already.</source>
        <translation>Ya hay un preajuste llamado «%1».</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be renamed: the settings store cannot be written.</source>
        <translation>No se pudo cambiar el nombre del preajuste «%1»: no se puede escribir en el almacén de ajustes.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; could not be deleted: the settings store cannot be written.</source>
        <translation>No se pudo eliminar el preajuste «%1»: no se puede escribir en el almacén de ajustes.</translation>
    </message>
    <message>
        <source>The look could not be written to &quot;%1&quot;: %2</source>
        <translation>No se pudo escribir el aspecto en «%1»: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no file.</source>
        <translation>«%1» no es un archivo.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is too large to be a settings file.</source>
        <translation>«%1» es demasiado grande para ser un archivo de ajustes.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no settings file, or cannot be read.</source>
        <translation>«%1» no es un archivo de ajustes o no se puede leer.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds no look.</source>
        <translation>«%1» no contiene ningún aspecto.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a value of the wrong kind.</source>
        <translation>«%1» contiene un valor de tipo incorrecto.</translation>
    </message>
</context>
<context>
    <name>StampCorner</name>
    <message>
        <source>Top-Left</source>
        <translation>Arriba izquierda</translation>
    </message>
    <message>
        <source>Top-Right</source>
        <translation>Arriba derecha</translation>
    </message>
    <message>
        <source>Bottom-Left</source>
        <translation>Abajo izquierda</translation>
    </message>
    <message>
        <source>Bottom-Right</source>
        <translation>Abajo derecha</translation>
    </message>
    <message>
        <source>Top-Center</source>
        <translation>Arriba centro</translation>
    </message>
    <message>
        <source>Center-Left</source>
        <translation>Centro izquierda</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Centro</translation>
    </message>
    <message>
        <source>Center-Right</source>
        <translation>Centro derecha</translation>
    </message>
    <message>
        <source>Bottom-Center</source>
        <translation>Abajo centro</translation>
    </message>
</context>
<context>
    <name>StampTag</name>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>the date when the original image data was generated.</source>
        <translation>la fecha en que se generaron los datos originales de la imagen.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>the time when the original image data was generated.</source>
        <translation>la hora en que se generaron los datos originales de la imagen.</translation>
    </message>
    <message>
        <source>Date Digitized</source>
        <translation>Fecha de digitalización</translation>
    </message>
    <message>
        <source>the date when the image was stored as digital data.</source>
        <translation>la fecha en que la imagen se guardó como datos digitales.</translation>
    </message>
    <message>
        <source>Time Digitized</source>
        <translation>Hora de digitalización</translation>
    </message>
    <message>
        <source>the time when the image was stored as digital data.</source>
        <translation>la hora en que la imagen se guardó como datos digitales.</translation>
    </message>
    <message>
        <source>Date Updated</source>
        <translation>Fecha de modificación</translation>
    </message>
    <message>
        <source>the date when the file was changed.</source>
        <translation>la fecha en que se modificó el archivo.</translation>
    </message>
    <message>
        <source>Time Updated</source>
        <translation>Hora de modificación</translation>
    </message>
    <message>
        <source>the time when the file was changed.</source>
        <translation>la hora en que se modificó el archivo.</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>the image author.</source>
        <translation>el autor de la imagen.</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Asunto</translation>
    </message>
    <message>
        <source>the image subject.</source>
        <translation>el asunto de la imagen.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>the image title.</source>
        <translation>el título de la imagen.</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>the image comments.</source>
        <translation>los comentarios de la imagen.</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>the image description.</source>
        <translation>la descripción de la imagen.</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>Palabras clave</translation>
    </message>
    <message>
        <source>the image keywords.</source>
        <translation>las palabras clave de la imagen.</translation>
    </message>
    <message>
        <source>Owner Name</source>
        <translation>Nombre del propietario</translation>
    </message>
    <message>
        <source>the owner of the camera used.</source>
        <translation>el propietario de la cámara utilizada.</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>the copyright information.</source>
        <translation>la información de copyright.</translation>
    </message>
    <message>
        <source>Unique ID</source>
        <translation>ID único</translation>
    </message>
    <message>
        <source>the unique identifier assigned to the image.</source>
        <translation>el identificador único asignado a la imagen.</translation>
    </message>
    <message>
        <source>Camera Maker</source>
        <translation>Fabricante de la cámara</translation>
    </message>
    <message>
        <source>the camera maker.</source>
        <translation>el fabricante de la cámara.</translation>
    </message>
    <message>
        <source>Camera Model</source>
        <translation>Modelo de la cámara</translation>
    </message>
    <message>
        <source>the camera model.</source>
        <translation>el modelo de la cámara.</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>the software version.</source>
        <translation>la versión del software.</translation>
    </message>
    <message>
        <source>F-Stop</source>
        <translation>Apertura</translation>
    </message>
    <message>
        <source>the F number.</source>
        <translation>el número f.</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation>Distancia focal</translation>
    </message>
    <message>
        <source>the focal length.</source>
        <translation>la distancia focal.</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>Tiempo de exposición</translation>
    </message>
    <message>
        <source>the exposure time.</source>
        <translation>el tiempo de exposición.</translation>
    </message>
    <message>
        <source>ISO Speed</source>
        <translation>Sensibilidad ISO</translation>
    </message>
    <message>
        <source>the ISO speed.</source>
        <translation>la sensibilidad ISO.</translation>
    </message>
    <message>
        <source>Digital Zoom</source>
        <translation>Zoom digital</translation>
    </message>
    <message>
        <source>the image digital zoom.</source>
        <translation>el zoom digital de la imagen.</translation>
    </message>
    <message>
        <source>Image Width</source>
        <translation>Ancho de la imagen</translation>
    </message>
    <message>
        <source>the image width in pixels.</source>
        <translation>el ancho de la imagen en píxeles.</translation>
    </message>
    <message>
        <source>Image Height</source>
        <translation>Alto de la imagen</translation>
    </message>
    <message>
        <source>the image height in pixels.</source>
        <translation>el alto de la imagen en píxeles.</translation>
    </message>
    <message>
        <source>GPS Altitude</source>
        <translation>Altitud GPS</translation>
    </message>
    <message>
        <source>the GPS altitude.</source>
        <translation>la altitud GPS.</translation>
    </message>
    <message>
        <source>GPS Latitude</source>
        <translation>Latitud GPS</translation>
    </message>
    <message>
        <source>the GPS latitude.</source>
        <translation>la latitud GPS.</translation>
    </message>
    <message>
        <source>GPS Longitude</source>
        <translation>Longitud GPS</translation>
    </message>
    <message>
        <source>the GPS longitude.</source>
        <translation>la longitud GPS.</translation>
    </message>
    <message>
        <source>GPS Speed</source>
        <translation>Velocidad GPS</translation>
    </message>
    <message>
        <source>the GPS speed.</source>
        <translation>la velocidad GPS.</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nombre de archivo</translation>
    </message>
    <message>
        <source>the photo&apos;s file name without folder and extension.</source>
        <translation>el nombre de archivo de la foto sin carpeta ni extensión.</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>the name of the photo&apos;s folder.</source>
        <translation>el nombre de la carpeta de la foto.</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>Objetivo</translation>
    </message>
    <message>
        <source>the lens model.</source>
        <translation>el modelo del objetivo.</translation>
    </message>
    <message>
        <source>GPS Position</source>
        <translation>Posición GPS</translation>
    </message>
    <message>
        <source>the GPS latitude and longitude in degrees, minutes and seconds.</source>
        <translation>la latitud y la longitud GPS en grados, minutos y segundos.</translation>
    </message>
    <message>
        <source>Counter</source>
        <translation>Contador</translation>
    </message>
    <message>
        <source>the photo&apos;s number in the run (%counter:4% gives 0001, 0002, ...).</source>
        <translation>el número de la foto en el proceso (%counter:4% da 0001, 0002, ...).</translation>
    </message>
    <message>
        <source>Date Time</source>
        <translation>Fecha y hora</translation>
    </message>
    <message>
        <source>the date and time when the original image data was generated.</source>
        <translation>la fecha y la hora en que se generaron los datos originales de la imagen.</translation>
    </message>
    <message>
        <source>Tag or Text</source>
        <translation>Etiqueta o texto</translation>
    </message>
    <message>
        <source>a tag with the text shown when the photo lacks it (%tag|text%).</source>
        <translation>una etiqueta con el texto que se muestra cuando la foto no tiene ese dato (%tag|text%).</translation>
    </message>
    <message>
        <source>Part Left Out When Empty</source>
        <translation>Parte omitida si está vacía</translation>
    </message>
    <message>
        <source>a part in brackets, left out whole when a tag in it is empty (selected text is put in the brackets; [[ and ]] are brackets as they are).</source>
        <translation>una parte entre corchetes que se omite entera cuando una etiqueta que contiene está vacía (el texto seleccionado se pone entre los corchetes; [[ y ]] son corchetes tal cual).</translation>
    </message>
    <message>
        <source>Required Tag</source>
        <translation>Etiqueta obligatoria</translation>
    </message>
    <message>
        <source>a tag the photo needs: a photo without it is skipped with missing data (%!tag%).</source>
        <translation>una etiqueta que la foto necesita: una foto sin ella se omite por faltar datos (%!tag%).</translation>
    </message>
</context>
<context>
    <name>TAboutDialog</name>
    <message>
        <source>EXIF, IPTC and XMP are read and written by the Corvalen Metadata Library, library version %1.

Thanks to everyone who tried the early versions, reported problems and sent sample photos from their cameras.</source>
        <translation>Los datos EXIF, IPTC y XMP los lee y escribe la Corvalen Metadata Library, versión %1 de la biblioteca.

Gracias a todas las personas que probaron las primeras versiones, informaron de problemas y enviaron fotos de ejemplo de sus cámaras.</translation>
    </message>
    <message>
        <source>version %1</source>
        <translation>versión %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de Corvalen</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Agradecimientos</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>TFoldersDialog</name>
    <message>
        <source>Folders</source>
        <translation>Carpetas</translation>
    </message>
    <message>
        <source> Root </source>
        <translation> Raíz </translation>
    </message>
    <message>
        <source>Default suggested output subfolder</source>
        <translation>Subcarpeta de salida propuesta por defecto</translation>
    </message>
    <message>
        <source> Stamped </source>
        <translation> Estampadas </translation>
    </message>
    <message>
        <source>Successfully stamped photos subfolder</source>
        <translation>Subcarpeta de las fotos estampadas correctamente</translation>
    </message>
    <message>
        <source> Unstamped </source>
        <translation> Sin estampar </translation>
    </message>
    <message>
        <source>Unstamped photos subfolder</source>
        <translation>Subcarpeta de las fotos sin estampar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>TFontDialog</name>
    <message>
        <source>Font</source>
        <translation>Fuente</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Estilo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Enable text background</source>
        <translation>Activar el fondo del texto</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Fondo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Share of the photo&apos;s side, as the photo is shown, that the longest line spans</source>
        <translation>Parte del lado de la foto, tal como se muestra, que ocupa la línea más larga</translation>
    </message>
    <message>
        <source>Side of the photo the automatic size and per cent offsets are measured on</source>
        <translation>Lado de la foto sobre el que se miden el tamaño automático y los desplazamientos en porcentaje</translation>
    </message>
    <message>
        <source> Font </source>
        <translation> Fuente </translation>
    </message>
    <message>
        <source>Auto size:</source>
        <translation>Tamaño automático:</translation>
    </message>
    <message>
        <source> Color </source>
        <translation> Color </translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Draw an outline round the letters</source>
        <translation>Dibujar un contorno alrededor de las letras</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Outline width in pixels (Auto: a share of the font size)</source>
        <translation>Grosor del contorno en píxeles (Auto: una parte del tamaño de fuente)</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Sombra</translation>
    </message>
    <message>
        <source>Draw a soft shadow under the text</source>
        <translation>Dibujar una sombra suave bajo el texto</translation>
    </message>
    <message>
        <source>Opacity of the text</source>
        <translation>Opacidad del texto</translation>
    </message>
    <message>
        <source>Opacity of the background box</source>
        <translation>Opacidad del recuadro de fondo</translation>
    </message>
    <message>
        <source> Effects </source>
        <translation> Efectos </translation>
    </message>
    <message>
        <source>Opacity: text</source>
        <translation>Opacidad: texto</translation>
    </message>
    <message>
        <source>box</source>
        <translation>recuadro</translation>
    </message>
    <message>
        <source> Preview </source>
        <translation> Vista previa </translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>del lado más corto</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>del lado más largo</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>del ancho</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>del alto</translation>
    </message>
    <message>
        <source>Shown at %1 % of its size</source>
        <translation>Mostrado al %1 % de su tamaño</translation>
    </message>
    <message>
        <source>Sample Text</source>
        <translation>Texto de ejemplo</translation>
    </message>
</context>
<context>
    <name>TLogWindow</name>
    <message>
        <source>Text Documents (*.txt)</source>
        <translation>Documentos de texto (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vaciar</translation>
    </message>
    <message>
        <source>Auto scroll lines</source>
        <translation>Autodesplazar</translation>
    </message>
    <message>
        <source>Cannot save %1</source>
        <translation>No se puede guardar %1</translation>
    </message>
    <message>
        <source>Do you really want to clear the log?</source>
        <translation>¿Seguro que quiere vaciar el registro?</translation>
    </message>
    <message>
        <source>Log copied to the clipboard.</source>
        <translation>Registro copiado al portapapeles.</translation>
    </message>
</context>
<context>
    <name>TLogoDialog</name>
    <message>
        <source>Logo and frame</source>
        <translation>Logotipo y marco</translation>
    </message>
    <message>
        <source>No logo</source>
        <translation>Sin logotipo</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Examinar</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>of the shorter side</source>
        <translation>del lado más corto</translation>
    </message>
    <message>
        <source>of the longer side</source>
        <translation>del lado más largo</translation>
    </message>
    <message>
        <source>of the width</source>
        <translation>del ancho</translation>
    </message>
    <message>
        <source>of the height</source>
        <translation>del alto</translation>
    </message>
    <message>
        <source>Left of the text</source>
        <translation>A la izquierda del texto</translation>
    </message>
    <message>
        <source>Above the text</source>
        <translation>Encima del texto</translation>
    </message>
    <message>
        <source>Alone, without the text</source>
        <translation>Solo, sin el texto</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>Frame: the stamp on a strip added to the photo</source>
        <translation>Marco: el sello sobre una franja añadida a la foto</translation>
    </message>
    <message>
        <source>Under the photo</source>
        <translation>Debajo de la foto</translation>
    </message>
    <message>
        <source>All around the photo</source>
        <translation>Alrededor de la foto</translation>
    </message>
    <message>
        <source> % of the shorter side</source>
        <translation> % del lado más corto</translation>
    </message>
    <message>
        <source>RRGGBB</source>
        <translation>RRGGBB</translation>
    </message>
    <message>
        <source>Strip</source>
        <translation>Franja</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>Grosor</translation>
    </message>
    <message>
        <source>Colour (hex RGB)</source>
        <translation>Color (RGB hex.)</translation>
    </message>
    <message>
        <source>PNG or SVG file</source>
        <translation>Archivo PNG o SVG</translation>
    </message>
    <message>
        <source>Size (longer side)</source>
        <translation>Tamaño (lado más largo)</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Colocación</translation>
    </message>
    <message>
        <source>Position when alone</source>
        <translation>Posición cuando va solo</translation>
    </message>
    <message>
        <source>Offset X, Y when alone</source>
        <translation>Desplazamiento X, Y cuando va solo</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacidad</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logotipo</translation>
    </message>
    <message>
        <source>Logos (*.png *.svg *.svgz);;All files (*)</source>
        <translation>Logotipos (*.png *.svg *.svgz);;Todos los archivos (*)</translation>
    </message>
</context>
<context>
    <name>TLogoWording</name>
    <message>
        <source>its picture is larger than %1 pixels a side</source>
        <translation>su imagen mide más de %1 píxeles de lado</translation>
    </message>
    <message>
        <source>it is a damaged PNG picture (%1)</source>
        <translation>es una imagen PNG dañada (%1)</translation>
    </message>
    <message>
        <source>The logo &apos;%1&apos; cannot be used: %2.</source>
        <translation>El logotipo «%1» no se puede usar: %2.</translation>
    </message>
    <message>
        <source>the file is larger than %1 MB</source>
        <translation>el archivo ocupa más de %1 MB</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>el archivo está vacío</translation>
    </message>
    <message>
        <source>it is a damaged SVG picture</source>
        <translation>es una imagen SVG dañada</translation>
    </message>
    <message>
        <source>it is neither a PNG nor an SVG picture</source>
        <translation>no es una imagen PNG ni SVG</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to load settings!</source>
        <translation>¡No se pudieron cargar los ajustes!</translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>¡No se pudieron guardar los ajustes!</translation>
    </message>
    <message>
        <source> Folders </source>
        <translation> Carpetas </translation>
    </message>
    <message>
        <source>Select pictures source folder to process...</source>
        <translation>Seleccione la carpeta de origen de las imágenes...</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Examinar</translation>
    </message>
    <message>
        <source>Select processed pictures destination folder...</source>
        <translation>Seleccione la carpeta de destino de las imágenes...</translation>
    </message>
    <message>
        <source> Stamp </source>
        <translation> Sello </translation>
    </message>
    <message>
        <source>Enter any text to stamp or insert EXIF tags from the drop-down menu</source>
        <translation>Escriba el texto que desea estampar o inserte etiquetas EXIF desde la lista desplegable</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Fuente</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Logo, frame</source>
        <translation>Logotipo, marco</translation>
    </message>
    <message>
        <source>Stamp a PNG or SVG logo beside the text or alone, or lay the stamp out on a strip added to the photo</source>
        <translation>Estampar un logotipo PNG o SVG junto al texto o solo, o colocar el sello sobre una franja añadida a la foto</translation>
    </message>
    <message>
        <source>Stamp position</source>
        <translation>Posición del sello</translation>
    </message>
    <message>
        <source>Horizontal offset</source>
        <translation>Desplazamiento horizontal</translation>
    </message>
    <message>
        <source>Vertical offset</source>
        <translation>Desplazamiento vertical</translation>
    </message>
    <message>
        <source>Offsets in pixels, or in per cent of the side of the photo the size is measured on</source>
        <translation>Desplazamientos en píxeles, o en porcentaje del lado de la foto sobre el que se mide el tamaño</translation>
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
        <translation>Insertar etiqueta</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Posición</translation>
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
        <translation>Unidad</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Estampar</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de Corvalen</translation>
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
        <translation>Añade %1</translation>
    </message>
    <message>
        <source>Select source folder</source>
        <translation>Seleccionar la carpeta de origen</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Seleccionar la carpeta de destino</translation>
    </message>
    <message>
        <source>Please enter a valid number between 0 and %1!</source>
        <translation>¡Escriba un número válido entre 0 y %1!</translation>
    </message>
    <message>
        <source>Do you really want to exit while stamping photos?</source>
        <translation>¿Seguro que quiere salir mientras se estampan fotos?</translation>
    </message>
    <message>
        <source>Tag reference...</source>
        <translation>Referencia de etiquetas...</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Tag Reference</source>
        <translation>Referencia de etiquetas</translation>
    </message>
    <message>
        <source>The destination folder %1 could not be opened: no file manager was found.</source>
        <translation>No se pudo abrir la carpeta de destino %1: no se encontró ningún gestor de archivos.</translation>
    </message>
    <message>
        <source>No file manager opened the destination folder (see &quot;Automatically open destination folder after finishing&quot; in the settings).</source>
        <translation>Ningún gestor de archivos abrió la carpeta de destino (consulte «Abrir automáticamente la carpeta de destino al terminar» en los ajustes).</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Tags come from each photo&apos;s EXIF data; plain text needs none.</source>
        <translation>Las etiquetas salen de los datos EXIF de cada foto; el texto normal no los necesita.</translation>
    </message>
    <message>
        <source>Photos (%1);;All files (*)</source>
        <translation>Fotos (%1);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Photos...</source>
        <translation>Fotos...</translation>
    </message>
    <message>
        <source>Choose photos...</source>
        <translation>Elegir fotos...</translation>
    </message>
    <message>
        <source>Choose photos</source>
        <translation>Elegir fotos</translation>
    </message>
    <message>
        <source>1 photo selected</source>
        <translation>1 foto seleccionada</translation>
    </message>
    <message>
        <source>%1 photos selected</source>
        <translation>%1 fotos seleccionadas</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>Vigilar</translation>
    </message>
    <message>
        <source>Watch the source folder: stamp every photo that arrives in it once it is whole, until released</source>
        <translation>Vigilar la carpeta de origen: estampar cada foto que llegue en cuanto esté completa, hasta soltar el botón</translation>
    </message>
    <message>
        <source>Watching %1</source>
        <translation>Vigilando %1</translation>
    </message>
</context>
<context>
    <name>TManualWindow</name>
    <message>
        <source>Corvalen Manual</source>
        <translation>Manual de Corvalen</translation>
    </message>
    <message>
        <source>The manual is missing from this build.</source>
        <translation>El manual no está incluido en esta compilación.</translation>
    </message>
    <message>
        <source>Find in the manual</source>
        <translation>Buscar en el manual</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Buscar:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>TPresetBar</name>
    <message>
        <source>Preset</source>
        <translation>Preajuste</translation>
    </message>
    <message>
        <source>Switch to another saved look: text, font, place, effects, logo, frame and output choices (the folders stay)</source>
        <translation>Cambiar a otro aspecto guardado: texto, fuente, posición, efectos, logotipo, marco y opciones de salida (las carpetas se mantienen)</translation>
    </message>
    <message>
        <source>No preset</source>
        <translation>Sin preajuste</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modificado</translation>
    </message>
    <message>
        <source>The look differs from the preset in use; Save keeps the changes in it</source>
        <translation>El aspecto difiere del preajuste en uso; Guardar conserva en él los cambios</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Keep the look in use in its preset (or in a new one)</source>
        <translation>Guardar el aspecto en uso en su preajuste (o en uno nuevo)</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Más</translation>
    </message>
    <message>
        <source>Save as new preset...</source>
        <translation>Guardar como preajuste nuevo...</translation>
    </message>
    <message>
        <source>Rename...</source>
        <translation>Cambiar nombre...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Export the look to a file...</source>
        <translation>Exportar el aspecto a un archivo...</translation>
    </message>
    <message>
        <source>Import a look file as a preset...</source>
        <translation>Importar un archivo de aspecto como preajuste...</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Preajustes</translation>
    </message>
    <message>
        <source>Corvalen looks (*.conf);;All files (*)</source>
        <translation>Aspectos de Corvalen (*.conf);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Import a look file</source>
        <translation>Importar un archivo de aspecto</translation>
    </message>
    <message>
        <source>Export the look</source>
        <translation>Exportar el aspecto</translation>
    </message>
    <message>
        <source>No preset is in use: Save keeps the look in use as one</source>
        <translation>No hay ningún preajuste en uso: Guardar conserva el aspecto en uso como uno nuevo</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved</source>
        <translation>El aspecto ha cambiado desde que se guardó el preajuste «%1»</translation>
    </message>
    <message>
        <source>The look is the preset &quot;%1&quot;</source>
        <translation>El aspecto es el del preajuste «%1»</translation>
    </message>
    <message>
        <source>There is a preset named &quot;%1&quot; already. Replace it?</source>
        <translation>Ya hay un preajuste llamado «%1». ¿Reemplazarlo?</translation>
    </message>
    <message>
        <source>The look is saved in the preset &quot;%1&quot;.</source>
        <translation>El aspecto se ha guardado en el preajuste «%1».</translation>
    </message>
    <message>
        <source>Save as new preset</source>
        <translation>Guardar como preajuste nuevo</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Nombre del preajuste:</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Cambiar el nombre del preajuste</translation>
    </message>
    <message>
        <source>New name of the preset &quot;%1&quot;:</source>
        <translation>Nuevo nombre del preajuste «%1»:</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;? The look in use stays as it is.</source>
        <translation>¿Eliminar el preajuste «%1»? El aspecto en uso se queda como está.</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is deleted.</source>
        <translation>Se ha eliminado el preajuste «%1».</translation>
    </message>
    <message>
        <source>Look</source>
        <translation>Aspecto</translation>
    </message>
    <message>
        <source>%1 is the settings file itself: export the look to another file.</source>
        <translation>%1 es el propio archivo de ajustes: exporte el aspecto a otro archivo.</translation>
    </message>
    <message>
        <source>The look in use is exported to %1.</source>
        <translation>El aspecto en uso se ha exportado a %1.</translation>
    </message>
    <message>
        <source>The look of %1 is the preset &quot;%2&quot;.</source>
        <translation>El aspecto de %1 es ahora el preajuste «%2».</translation>
    </message>
    <message>
        <source>Left out, as no part of a look: %1.</source>
        <translation>Omitido por no formar parte de un aspecto: %1.</translation>
    </message>
    <message>
        <source>The look has changed since the preset &quot;%1&quot; was saved. Switch to &quot;%2&quot; and leave the changes?</source>
        <translation>El aspecto ha cambiado desde que se guardó el preajuste «%1». ¿Cambiar a «%2» y descartar los cambios?</translation>
    </message>
    <message>
        <source>The look in use is kept in no preset. Switch to &quot;%1&quot; and leave it?</source>
        <translation>El aspecto en uso no está guardado en ningún preajuste. ¿Cambiar a «%1» y descartarlo?</translation>
    </message>
    <message>
        <source>The preset &quot;%1&quot; is in use.</source>
        <translation>El preajuste «%1» está en uso.</translation>
    </message>
</context>
<context>
    <name>TPreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Previous photo</source>
        <translation>Foto anterior</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Next photo</source>
        <translation>Foto siguiente</translation>
    </message>
    <message>
        <source>This photo cannot be read (%1).</source>
        <translation>Esta foto no se puede leer (%1).</translation>
    </message>
    <message>
        <source>The stamp cannot be drawn (%1).</source>
        <translation>El sello no se puede dibujar (%1).</translation>
    </message>
    <message>
        <source>Already stamped: a run skips this photo unless forced.</source>
        <translation>Ya estampada: un proceso omite esta foto salvo que se fuerce.</translation>
    </message>
    <message>
        <source>Not stamped: the photo lacks the data the text needs.</source>
        <translation>Sin estampar: a la foto le faltan los datos que necesita el texto.</translation>
    </message>
    <message>
        <source>Not stamped: the stamp does not fit inside the photo.</source>
        <translation>Sin estampar: el sello no cabe en la foto.</translation>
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
        <translation>Procesando</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Transcurrido: %1</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>, quedan unos %1</translation>
    </message>
    <message>
        <source>Do you really want to cancel stamping process?</source>
        <translation>¿Seguro que quiere cancelar el estampado?</translation>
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
        <translation>Origen: %1; destino: %2; archivos: %3</translation>
    </message>
    <message>
        <source>%1 would be stamped as %2%3</source>
        <translation>%1 se estamparía como %2%3</translation>
    </message>
    <message>
        <source>%1 successfully stamped%2</source>
        <translation>%1 estampada correctamente%2</translation>
    </message>
    <message>
        <source>%1 already stamped in the destination%2</source>
        <translation>%1 ya estampada en el destino%2</translation>
    </message>
    <message>
        <source>%1 already stamped%2</source>
        <translation>%1 ya estampada%2</translation>
    </message>
    <message>
        <source>%1 skipped with missing data%2</source>
        <translation>%1 omitida por faltar datos%2</translation>
    </message>
    <message>
        <source>%1 skipped: the stamp does not fit inside the photo%2</source>
        <translation>%1 omitida: el sello no cabe en la foto%2</translation>
    </message>
    <message>
        <source>%1 loading failed (%2)%3</source>
        <translation>%1 error al cargar (%2)%3</translation>
    </message>
    <message>
        <source>%1 decompression failed (%2)%3</source>
        <translation>%1 error al descomprimir (%2)%3</translation>
    </message>
    <message>
        <source>%1 saving failed (%2)%3</source>
        <translation>%1 error al guardar (%2)%3</translation>
    </message>
    <message>
        <source>%1 assigning bitmap failed (%2)%3</source>
        <translation>%1 error al asignar la imagen (%2)%3</translation>
    </message>
    <message>
        <source>%1 %2 failed (%3)%4</source>
        <translation>%1 error en %2 (%3)%4</translation>
    </message>
    <message>
        <source>%1 copy failed (%2)</source>
        <translation>%1 error al copiar (%2)</translation>
    </message>
    <message>
        <source>%1 skipped: %2%3</source>
        <translation>%1 omitida: %2%3</translation>
    </message>
    <message>
        <source>, would be copied to %1</source>
        <translation>, se copiaría en %1</translation>
    </message>
    <message>
        <source>; copy failed (%1)</source>
        <translation>; error al copiar (%1)</translation>
    </message>
    <message>
        <source> (in place of a damaged file)</source>
        <translation> (en lugar de un archivo dañado)</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>%1 description mark failed</source>
        <translation>%1 error en la marca de la descripción</translation>
    </message>
    <message>
        <source>%1 assigning EXIF data failed</source>
        <translation>%1 error al asignar los datos EXIF</translation>
    </message>
    <message>
        <source>%1 assigning IPTC data failed</source>
        <translation>%1 error al asignar los datos IPTC</translation>
    </message>
    <message>
        <source>%1 assigning XMP data failed</source>
        <translation>%1 error al asignar los datos XMP</translation>
    </message>
    <message>
        <source>%1 assigning thumbnail failed</source>
        <translation>%1 error al asignar la miniatura</translation>
    </message>
    <message>
        <source>%1 assigning other segments failed</source>
        <translation>%1 error al asignar los demás segmentos</translation>
    </message>
    <message>
        <source>%1 assigning ICC profile failed</source>
        <translation>%1 error al asignar el perfil ICC</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: %2</source>
        <translation>%1 miniatura omitida: %2</translation>
    </message>
    <message>
        <source>%1 written without %2 (its format&apos;s library cannot write them)</source>
        <translation>%1 escrita sin %2 (la biblioteca de su formato no puede escribirlos)</translation>
    </message>
    <message>
        <source>%1 thumbnail left out: it cannot be read in the photo</source>
        <translation>%1 miniatura omitida: no se puede leer en la foto</translation>
    </message>
    <message>
        <source>lossless mode is for JPEG photos</source>
        <translation>el modo sin pérdida es para fotos JPEG</translation>
    </message>
    <message>
        <source>a frame re-encodes the whole picture</source>
        <translation>un marco vuelve a codificar toda la imagen</translation>
    </message>
    <message>
        <source>%1 re-encoded: %2</source>
        <translation>%1 recodificada: %2</translation>
    </message>
    <message>
        <source>%1 was replaced during the run</source>
        <translation>%1 se reemplazó durante el proceso</translation>
    </message>
    <message>
        <source>Saving log file %1 failed (%2)</source>
        <translation>Error al guardar el archivo de registro %1 (%2)</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>motivo desconocido</translation>
    </message>
    <message>
        <source>cannot create folder %1: %2</source>
        <translation>no se puede crear la carpeta %1: %2</translation>
    </message>
    <message>
        <source>%1 is one of the source&apos;s folders</source>
        <translation>%1 es una de las carpetas del origen</translation>
    </message>
    <message>
        <source>the name is not valid in the system&apos;s file name encoding</source>
        <translation>el nombre no es válido en la codificación de nombres de archivo del sistema</translation>
    </message>
    <message>
        <source>Please select source folder first!</source>
        <translation>¡Seleccione primero la carpeta de origen!</translation>
    </message>
    <message>
        <source>Please select destination folder first!</source>
        <translation>¡Seleccione primero la carpeta de destino!</translation>
    </message>
    <message>
        <source>Source folder %1 does not exist!</source>
        <translation>¡La carpeta de origen %1 no existe!</translation>
    </message>
    <message>
        <source>No photos found!</source>
        <translation>¡No se encontraron fotos!</translation>
    </message>
    <message>
        <source>Please enter some text to stamp!</source>
        <translation>¡Escriba algún texto para estampar!</translation>
    </message>
    <message>
        <source>Destination folder is the same as the source folder!</source>
        <translation>¡La carpeta de destino es la misma que la de origen!</translation>
    </message>
    <message>
        <source>Output folder %1 is the source folder or one of its sub-folders!</source>
        <translation>¡La carpeta de salida %1 es la carpeta de origen o una de sus subcarpetas!</translation>
    </message>
    <message>
        <source>Stamping image &quot;%1&quot;...</source>
        <translation>Estampando la imagen «%1»...</translation>
    </message>
    <message>
        <source>No photos stamped!</source>
        <translation>¡No se estampó ninguna foto!</translation>
    </message>
    <message>
        <source>%1 of them already in the destination, </source>
        <translation>%1 de ellas ya en el destino, </translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.</source>
        <translation>Detenido tras %1 de %2 fotos (%3 estampadas, %4%5 omitidas, %6 con error) en %7.</translation>
    </message>
    <message>
        <source>%1 skipped, %2 failed</source>
        <translation>%1 omitidas, %2 con error</translation>
    </message>
    <message>
        <source>No photos stamped! %1.</source>
        <translation>¡No se estampó ninguna foto! %1.</translation>
    </message>
    <message>
        <source>Dry run: no photos would be stamped; nothing was written.</source>
        <translation>Simulación: no se estamparía ninguna foto; no se ha escrito nada.</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully in %2!</source>
        <translation>
            <numerusform>%n de %1 foto estampada correctamente en %2.</numerusform>
            <numerusform>%n de %1 fotos estampadas correctamente en %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n other file(s) left alone.</source>
        <translation>
            <numerusform> %n archivo más se dejó sin tocar.</numerusform>
            <numerusform> %n archivos más se dejaron sin tocar.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 photo(s) stamped successfully (%2) in %3!</source>
        <translation>
            <numerusform>%n de %1 foto estampada correctamente (%2) en %3.</numerusform>
            <numerusform>%n de %1 fotos estampadas correctamente (%2) en %3.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dry run: %n of %1 photo(s) would be stamped; nothing was written.</source>
        <translation>
            <numerusform>Simulación: se estamparía %n de %1 foto; no se ha escrito nada.</numerusform>
            <numerusform>Simulación: se estamparían %n de %1 fotos; no se ha escrito nada.</numerusform>
        </translation>
    </message>
    <message>
        <source>Lossless mode is off for this run: resized photos are encoded whole</source>
        <translation>Modo sin pérdida desactivado en este proceso: las fotos redimensionadas se codifican enteras</translation>
    </message>
    <message>
        <source>%1 XMP left out: it cannot be read, so its location could not be removed</source>
        <translation>%1 XMP omitido: no se puede leer, así que no se pudo quitar su ubicación</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
</context>
<context>
    <name>TSettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Same as the source</source>
        <translation>Igual que el origen</translation>
    </message>
    <message>
        <source>Each photo at the quality estimated from its own compression, so that it keeps about its size</source>
        <translation>Cada foto con la calidad estimada a partir de su propia compresión, para que conserve aproximadamente su tamaño</translation>
    </message>
    <message>
        <source>Fixed:</source>
        <translation>Fija:</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>How many photos are stamped at once. Automatic: one per processor, fewer when memory is short. The stamped photos and the log are the same whatever the number.</source>
        <translation>Cuántas fotos se estampan a la vez. Automático: una por procesador, menos si falta memoria. Las fotos estampadas y el registro son los mismos sea cual sea el número.</translation>
    </message>
    <message>
        <source>Photos stamped at once:</source>
        <translation>Fotos estampadas a la vez:</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Separador</translation>
    </message>
    <message>
        <source>Stamp photos in source folder subfolders</source>
        <translation>Estampar las fotos de las subcarpetas del origen</translation>
    </message>
    <message>
        <source>Copy unstamped photos to a subfolder</source>
        <translation>Copiar las fotos sin estampar en una subcarpeta</translation>
    </message>
    <message>
        <source>Trim tag leading and trailing spaces</source>
        <translation>Quitar los espacios al principio y al final de las etiquetas</translation>
    </message>
    <message>
        <source>Force stamping already stamped photos</source>
        <translation>Forzar el estampado de fotos ya estampadas</translation>
    </message>
    <message>
        <source>Keep Thumbnail, IPTC and XMP data</source>
        <translation>Conservar la miniatura y los datos IPTC y XMP</translation>
    </message>
    <message>
        <source>Log errors and unstamped files information only</source>
        <translation>Registrar solo los errores y los archivos sin estampar</translation>
    </message>
    <message>
        <source>Automatically save log file in destination folder</source>
        <translation>Guardar automáticamente el registro en la carpeta de destino</translation>
    </message>
    <message>
        <source>Automatically open destination folder after finishing</source>
        <translation>Abrir automáticamente la carpeta de destino al terminar</translation>
    </message>
    <message>
        <source>Shutdown PC when done</source>
        <translation>Apagar el equipo al terminar</translation>
    </message>
    <message>
        <source>Smaller files</source>
        <translation>Archivos más pequeños</translation>
    </message>
    <message>
        <source>Huffman tables fitted to each photo: the same pixels in a file a few per cent smaller</source>
        <translation>Tablas de Huffman ajustadas a cada foto: los mismos píxeles en un archivo unos pocos por ciento más pequeño</translation>
    </message>
    <message>
        <source>Keep the photo&apos;s own compression outside the stamp</source>
        <translation>Conservar la compresión propia de la foto fuera del sello</translation>
    </message>
    <message>
        <source>Only the blocks under the stamp are encoded again, with the photo&apos;s own quantisation tables and, wherever they have codes for the new blocks, its own Huffman tables (the log tells when they had to be refitted); the rest of the photo is kept exactly as it was. The quality then applies only to photos that have to be encoded whole (CMYK photos, for one).</source>
        <translation>Solo se vuelven a codificar los bloques bajo el sello, con las tablas de cuantización de la propia foto y, donde tengan códigos para los bloques nuevos, sus propias tablas de Huffman (el registro indica cuándo hubo que reajustarlas); el resto de la foto se conserva exactamente igual. La calidad solo se aplica entonces a las fotos que deben codificarse enteras (las fotos CMYK, por ejemplo).</translation>
    </message>
    <message>
        <source>Keep the camera&apos;s previews unchanged</source>
        <translation>Dejar sin cambios las vistas previas de la cámara</translation>
    </message>
    <message>
        <source>The thumbnail and the other previews in the file stay as the camera made them, without the stamp; otherwise they are made again from the stamped photo.</source>
        <translation>La miniatura y las demás vistas previas del archivo quedan como las hizo la cámara, sin el sello; si no, se rehacen a partir de la foto estampada.</translation>
    </message>
    <message>
        <source>Write photos of other formats as JPEG</source>
        <translation>Guardar las fotos de otros formatos como JPEG</translation>
    </message>
    <message>
        <source>A photo that is not a JPEG is written as a JPEG named .jpg, with its metadata and colour profile; otherwise each photo keeps its own format. JPEG photos stay as they are.</source>
        <translation>Una foto que no es JPEG se guarda como JPEG con extensión .jpg, con sus metadatos y su perfil de color; si no, cada foto conserva su propio formato. Las fotos JPEG se quedan como están.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Carpetas</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source> Quality </source>
        <translation> Calidad </translation>
    </message>
    <message>
        <source> Date </source>
        <translation> Fecha </translation>
    </message>
    <message>
        <source> Time </source>
        <translation> Hora </translation>
    </message>
    <message>
        <source>+1h, -1d 2h 30m</source>
        <translation>+1h, -1d 2h 30m</translation>
    </message>
    <message>
        <source>Corrects the camera&apos;s clock in what is stamped: days (d), hours (h), minutes (m) and seconds (s), with + or -; 0 for none. The photo&apos;s own dates are never changed.</source>
        <translation>Corrige el reloj de la cámara en lo que se estampa: días (d), horas (h), minutos (m) y segundos (s), con + o -; 0 para ninguna. Las fechas de la propia foto nunca se cambian.</translation>
    </message>
    <message>
        <source>Clock correction:</source>
        <translation>Corrección del reloj:</translation>
    </message>
    <message>
        <source>The zone the stamped dates are shown in. A date is moved only when the zone it was recorded in is known.</source>
        <translation>La zona horaria en la que se muestran las fechas estampadas. Una fecha solo se desplaza cuando se conoce la zona en que se registró.</translation>
    </message>
    <message>
        <source>As recorded</source>
        <translation>Tal como se registró</translation>
    </message>
    <message>
        <source>The photo&apos;s own zone</source>
        <translation>La zona propia de la foto</translation>
    </message>
    <message>
        <source>UTC%1</source>
        <translation>UTC%1</translation>
    </message>
    <message>
        <source>Zone:</source>
        <translation>Zona:</translation>
    </message>
    <message>
        <source>Date photos without a date by their file&apos;s time</source>
        <translation>Fechar las fotos sin fecha con la hora de su archivo</translation>
    </message>
    <message>
        <source>The file&apos;s modification time is often when the photo was copied, not when it was taken</source>
        <translation>La hora de modificación del archivo suele ser la de la copia de la foto, no la de la toma</translation>
    </message>
    <message>
        <source> Clock and zone of the stamped dates </source>
        <translation> Reloj y zona de las fechas estampadas </translation>
    </message>
    <message>
        <source>Failed to save settings!</source>
        <translation>¡No se pudieron guardar los ajustes!</translation>
    </message>
    <message>
        <source>Type a correction such as +1h, -1d 2h 30m or -0:30 (at most 9999 days), or 0 for none.</source>
        <translation>Escriba una corrección como +1h, -1d 2h 30m o -0:30 (como mucho 9999 días), o 0 para ninguna.</translation>
    </message>
    <message>
        <source>As the system</source>
        <translation>Como el sistema</translation>
    </message>
    <message>
        <source>The window&apos;s language, from the next start on</source>
        <translation>El idioma de la ventana, a partir del próximo inicio</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Idioma:</translation>
    </message>
    <message>
        <source>(after a restart)</source>
        <translation>(tras reiniciar)</translation>
    </message>
    <message>
        <source>Stamps photos even if they carry the mark of an earlier run, in either place</source>
        <translation>Estampa las fotos aunque lleven la marca de un proceso anterior, en cualquiera de los dos sitios</translation>
    </message>
    <message>
        <source>Asked once per run, when the first such photo is met; the answer goes for the rest of the run</source>
        <translation>Se pregunta una vez por proceso, al encontrar la primera de esas fotos; la respuesta vale para el resto del proceso</translation>
    </message>
    <message>
        <source>Keep both (numbered)</source>
        <translation>Conservar ambas (numeradas)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Preguntar</translation>
    </message>
    <message>
        <source>When a stamped photo is already in the destination:</source>
        <translation>Si una foto estampada ya está en el destino:</translation>
    </message>
    <message>
        <source>Mark stamped photos (Recommended)</source>
        <translation>Marcar las fotos estampadas (recomendado)</translation>
    </message>
    <message>
        <source>Prevents stamping already stamped photos; either mark is found</source>
        <translation>Evita estampar fotos ya estampadas; se detecta cualquiera de las dos marcas</translation>
    </message>
    <message>
        <source>Corvalen&apos;s own XMP property leaves the description, which viewers show as the caption, as it is</source>
        <translation>La propiedad XMP propia de Corvalen deja tal cual la descripción, que los visores muestran como pie de foto</translation>
    </message>
    <message>
        <source>in Corvalen&apos;s own XMP property</source>
        <translation>en la propiedad XMP propia de Corvalen</translation>
    </message>
    <message>
        <source>as &quot;(stamped)&quot; after the description</source>
        <translation>como «(stamped)» tras la descripción</translation>
    </message>
    <message>
        <source> Stamped photos </source>
        <translation> Fotos estampadas </translation>
    </message>
    <message>
        <source>Brings each photo, as it is shown, down to this size in the same pass; a smaller photo is never enlarged. The stamp is drawn on the resized photo. Resized photos are encoded whole: the lossless mode is off.</source>
        <translation>Reduce cada foto, tal como se muestra, a este tamaño en la misma pasada; una foto más pequeña nunca se amplía. El sello se dibuja sobre la foto redimensionada. Las fotos redimensionadas se codifican enteras: el modo sin pérdida se desactiva.</translation>
    </message>
    <message>
        <source>Own size</source>
        <translation>Tamaño original</translation>
    </message>
    <message>
        <source>Longer side</source>
        <translation>Lado más largo</translation>
    </message>
    <message>
        <source>Shorter side</source>
        <translation>Lado más corto</translation>
    </message>
    <message>
        <source>Fit inside</source>
        <translation>Encajar en</translation>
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
        <translation>Redimensionar:</translation>
    </message>
    <message>
        <source>Remove the location (GPS) from the stamped photos</source>
        <translation>Quitar la ubicación (GPS) de las fotos estampadas</translation>
    </message>
    <message>
        <source>The EXIF GPS data and every XMP GPS property are left out of the stamped photos</source>
        <translation>Los datos GPS EXIF y todas las propiedades GPS XMP se omiten en las fotos estampadas</translation>
    </message>
    <message>
        <source> Export </source>
        <translation> Exportación </translation>
    </message>
</context>
<context>
    <name>TTagReference</name>
    <message>
        <source>Tag Reference</source>
        <translation>Referencia de etiquetas</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Significado</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>Ejemplo</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Insert into the stamp text</source>
        <translation>Insertar en el texto del sello</translation>
    </message>
    <message>
        <source>Adds the chosen tag where the cursor is in the stamp text (or double-click a tag)</source>
        <translation>Añade la etiqueta elegida donde está el cursor en el texto del sello (o haga doble clic en una etiqueta)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Choose a source folder with photos to see what each tag gives for its first photo.</source>
        <translation>Elija una carpeta de origen con fotos para ver qué da cada etiqueta en su primera foto.</translation>
    </message>
    <message>
        <source>Examples: %1 cannot be read (%2).</source>
        <translation>Ejemplos: %1 no se puede leer (%2).</translation>
    </message>
    <message>
        <source>Examples from %1.</source>
        <translation>Ejemplos de %1.</translation>
    </message>
</context>
</TS>
