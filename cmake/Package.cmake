# The Debian package: what the install rules put under /usr, with the
# dependencies dpkg-shlibdeps reads off the program (scripts/package builds it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VENDOR Quenderby)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamp the date or any text onto a whole folder of photos")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not a linked library, but the default stamp font "Arial" is drawn with its
# metric-compatible stand-in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# The completion file does nothing without the first, and a minimal system
# lacks it; Qt's own dialogs speak the window's language with the second.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, qt6-translations-l10n")
set(CORVALEN_PACKAGE_MAINTAINER "Corvalen developers <corvalen@quenderby.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALEN_PACKAGE_MAINTAINER}")
# No double quotes in here: CPack's configuration file does not keep them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvalen stamps text onto every photo of a folder in one run: JPEG, HEIC,\n\
AVIF, PNG, TIFF and WebP. A stamp template of tags such as %date% or %model%\n\
is filled from each photo's EXIF data, drawn in the chosen font, colour and\n\
corner, and written as a new photo of its own format (or as JPEG) that keeps\n\
the photo's EXIF, IPTC and XMP metadata. It has a desktop window and a command\n\
line form for scripts.")
include(CPack)
