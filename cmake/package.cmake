# `cpack -G DEB` in the build folder makes grapheditor_VERSION_ARCH.deb from the install rules of
# cmake/install.cmake, installing into /usr, with its dependencies read from the programs by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME grapheditor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${GRAPHEDITOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small raster drawing editor (Графический редактор)")
set(CPACK_PACKAGE_DESCRIPTION
    "A window with a 361 x 361 drawing area on which lines, filled rectangles\n\
and filled circles are drawn between two points marked with the mouse.\n\
BMP, ICO, WMF and EMF pictures are opened and saved by file-name extension;\n\
only bitmaps are drawn on. The interface is in Russian.\n\
.\n\
pictool runs the same picture code from the command line, and makes the\n\
thumbnails that file managers show of WMF and EMF pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The standard dialogs speak Russian only with Qt's translations; metafiles' text keeps its layout
# with faces of the office faces' widths, and Chinese, Japanese and Korean text needs a face that
# holds it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-wqy-microhei")

include(CPack)
