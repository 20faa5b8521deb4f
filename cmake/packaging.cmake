# Install rules and packages.
#
# Linux: the three programs lie together in <prefix>/lib/slidarex, since slidarex finds its helper
# and video.dll beside its own executable; <prefix>/bin/slidarex is a relative symbolic link to it.
# `cpack -G DEB` makes the Debian package from that layout (packaging/deb-finish.cmake.in adds what
# Debian wants on top: compressed manual page and changelog).
# Windows: `cpack -G ZIP` makes a zip of slidarex.exe, video.dll and README.txt.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME slidarex)
set(CPACK_PACKAGE_VENDOR "Slidarex")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert presentations to videos, PDF and other formats, unattended")
set(CPACK_PACKAGE_CONTACT "Slidarex developers <support@slidarex.org>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS slidarex slidarex_video RUNTIME DESTINATION .)
  # Notepad of older Windows shows a file with bare LF line ends as one line.
  file(READ "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt" readme)
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" readme "${readme}")
  string(REPLACE "\r\n" "\n" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE "${PROJECT_BINARY_DIR}/package/README.txt" "${readme}")
  install(FILES "${PROJECT_BINARY_DIR}/package/README.txt" DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "slidarex-${PROJECT_VERSION}-win64")
  include(CPack)
  return()
endif()

set(SLIDAREX_PROGRAM_DIR lib/slidarex)
install(TARGETS slidarex slidarex_video RUNTIME DESTINATION ${SLIDAREX_PROGRAM_DIR})
if(TARGET slidarex-office)
  install(TARGETS slidarex-office RUNTIME DESTINATION ${SLIDAREX_PROGRAM_DIR})
endif()
# A relative link, so that the tree works under any prefix and in a scratch root (dpkg -x).
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/package/bin")
file(CREATE_LINK ../${SLIDAREX_PROGRAM_DIR}/slidarex "${PROJECT_BINARY_DIR}/package/bin/slidarex" SYMBOLIC)
install(FILES "${PROJECT_BINARY_DIR}/package/bin/slidarex" DESTINATION bin)

configure_file("${PROJECT_SOURCE_DIR}/doc/slidarex.1" "${PROJECT_BINARY_DIR}/package/slidarex.1" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package/slidarex.1" DESTINATION share/man/man1)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION share/doc/slidarex)
if(TARGET slidarex-office)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides" DESTINATION share/lintian/overrides
          RENAME slidarex)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://slidarex.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs run: LibreOffice Impress for the slides, ffmpeg (with ffprobe) for every video,
# Ghostscript for XPS, bubblewrap for the sandbox that LibreOffice and those programs run in; and the metric-compatible families of the fonts that decks written by
# PowerPoint ask for most (Calibri, Cambria, Arial, Times New Roman, Courier New), without which text
# is set wider than its author set it and runs out of its boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libreoffice-impress, ffmpeg, ghostscript, bubblewrap, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2")
# LibreOffice reads the sounds and movies of a deck through GStreamer; without these plugins it waits
# 10 s or more for each one when it loads or exports such a deck. Without a font for Chinese,
# Japanese and Korean, Devanagari or Thai, text in those scripts is left out of every output
# (Arabic and Hebrew come with LibreOffice's own DejaVu fonts).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, fonts-noto-cjk, fonts-lohit-deva, fonts-tlwg-garuda-ttf")
# Fonts for many more scripts (Bengali, Tamil, Ethiopic, ...), at 42 MB.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, fonts-noto-core")
# The summary comes first by itself; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Slidarex turns presentation documents (PPT, PPTX, PPS, PPSX, ODP) into
video files (WMV, MP4, AVI, MPG, FLV, 3GP, ASF, GIF, M4V, MP3, RM) and into
the other formats that a presentation program saves (PDF, PPTX, ODP, HTML,
RTF and more): one file, a wildcard or a whole folder, without user
interaction. It drives a private headless LibreOffice Impress and hands
video encoding to ffmpeg.")
string(TIMESTAMP SLIDAREX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${PROJECT_BINARY_DIR}/package/changelog" @ONLY)
set(SLIDAREX_PACKAGE_CHANGELOG "${PROJECT_BINARY_DIR}/package/changelog")
configure_file("${PROJECT_SOURCE_DIR}/packaging/deb-finish.cmake.in" "${PROJECT_BINARY_DIR}/package/deb-finish.cmake" @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/package/deb-finish.cmake")
include(CPack)
