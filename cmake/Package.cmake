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
set(CORVALEN_PACKAGE_MAINTAINER "Corvalen developers <corvalen@quenderby.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALEN_PACKAGE_MAINTAINER}")
# No double quotes in here: CPack's configuration file does not keep them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvalen stamps text onto every JPEG photo of a folder in one run. A stamp\n\
template of tags such as %date% or %model% is filled from each photo's EXIF\n\
data, drawn in the chosen font, colour and corner, and written as a new JPEG\n\
that keeps the photo's EXIF, IPTC and XMP metadata. It has a desktop window\n\
and a command line form for scripts.")
include(CPack)
