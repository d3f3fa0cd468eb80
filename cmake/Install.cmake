# Installation and packaging.
#
#   cmake --install build --prefix P     installs the program and what it needs:
#     P/bin/ZorvDravel
#     P/lib/zorvdravel/                  the shared frameworks
#     P/lib/zorvdravel/plug-ins/         the plug-in bundles (<Name>.zdplugin/)
#     P/share/zorvdravel/                the resources (templates, stencils, help, images, ...)
#     P/share/applications, P/share/mime/packages, P/share/icons/hicolor, P/share/metainfo
#   cmake --build build --target package  a Debian package of the same (CPack).
#
# The program finds its resources and plug-ins relative to its own file, and
# every installed binary finds the frameworks through a relative RPATH, so the
# prefix can be moved as a whole. Included last from the top CMakeLists.txt,
# when every target exists.

set(ZD_INSTALL_BINDIR bin)
set(ZD_INSTALL_LIBDIR lib/zorvdravel)
set(ZD_INSTALL_PLUGINDIR ${ZD_INSTALL_LIBDIR}/plug-ins)
set(ZD_INSTALL_DATADIR share/zorvdravel)
set(ZD_APP_ID com.zorvworks.zorvdravel)
set(ZD_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# Every target defined under dir, except those of the tests, benchmarks and fuzzers.
function(_zd_collect_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${sub})
    if(rel MATCHES "^(tests|bench|fuzz)(/|$)")
      continue()
    endif()
    _zd_collect_targets(${sub} found)
    list(APPEND here ${found})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()

# Installs a plug-in module with the rest of its bundle folder (the module is
# built into <Name>.zdplugin/ beside its Info.plist and resources).
function(zd_install_plugin_bundle target)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL" "COMPONENT" "" ${ARGN})
  get_target_property(bundle ${target} LIBRARY_OUTPUT_DIRECTORY)
  if(NOT bundle MATCHES "\\.zdplugin$")
    message(WARNING "Plug-in ${target} is not built into a .zdplugin bundle folder; it is not installed")
    return()
  endif()
  get_filename_component(name ${bundle} NAME)
  set(extra)
  if(A_COMPONENT)
    list(APPEND extra COMPONENT ${A_COMPONENT})
  endif()
  if(A_EXCLUDE_FROM_ALL)
    list(APPEND extra EXCLUDE_FROM_ALL)
  endif()
  # lib/zorvdravel/plug-ins/<Name>.zdplugin/<module> -> lib/zorvdravel
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
  install(TARGETS ${target} LIBRARY DESTINATION ${ZD_INSTALL_PLUGINDIR}/${name} ${extra})
  install(DIRECTORY ${bundle}/ DESTINATION ${ZD_INSTALL_PLUGINDIR}/${name} ${extra}
    PATTERN "*.so" EXCLUDE)
endfunction()

_zd_collect_targets(${CMAKE_SOURCE_DIR} _zd_targets)
foreach(t IN LISTS _zd_targets)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${t} LIBRARY DESTINATION ${ZD_INSTALL_LIBDIR} NAMELINK_SKIP)
  elseif(type STREQUAL "MODULE_LIBRARY")
    zd_install_plugin_bundle(${t})
  endif()
endforeach()

# The Visio plug-in's helper program, after its bundle folder's copy, keeping its execute bit.
if(TARGET zd-visio-convert)
  install(TARGETS zd-visio-convert RUNTIME DESTINATION ${ZD_INSTALL_PLUGINDIR}/VisioImport.zdplugin)
endif()

if(TARGET ZorvDravel)
  set_target_properties(ZorvDravel PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZD_INSTALL_LIBDIR}")
  install(TARGETS ZorvDravel RUNTIME DESTINATION ${ZD_INSTALL_BINDIR})
endif()

# The resources; the sample drawing and its picture are for the documentation.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${ZD_INSTALL_DATADIR}
  PATTERN "samples" EXCLUDE)

# Desktop integration. The launcher entry names the program it starts, which
# is known only when installing (cmake --install --prefix decides it).
install(CODE "
  set(ZD_DESKTOP_ENTRY_SOURCE \"${ZD_PACKAGING_DIR}/${ZD_APP_ID}.desktop\")
  set(ZD_DESKTOP_ENTRY_NAME ${ZD_APP_ID}.desktop)
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${ZD_PACKAGING_DIR}/${ZD_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ZD_PACKAGING_DIR}/${ZD_APP_ID}.mime.xml DESTINATION share/mime/packages RENAME ${ZD_APP_ID}.xml)
install(DIRECTORY ${ZD_PACKAGING_DIR}/icons/hicolor/ DESTINATION share/icons/hicolor)

# A plug-in the tests load from an installed copy; never part of the package.
if(TARGET ZDTestImportPlugin)
  zd_install_plugin_bundle(ZDTestImportPlugin COMPONENT test-plugins EXCLUDE_FROM_ALL)
endif()

# ---- Debian package ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvdravel)
set(CPACK_PACKAGE_VENDOR "The Zorv Group")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Diagramming application")
set(CPACK_PACKAGE_DESCRIPTION "ZorvDravel is a document-based diagramming application: canvases of shapes, lines, text, images, groups and tables on layers, stencil libraries, templates, and export to PDF, EPS, SVG and bitmaps.")
set(CPACK_PACKAGE_CONTACT "The Zorv Group <zorvdravel@zorvworks.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must find our own frameworks in the staged tree (it runs there).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${ZD_INSTALL_LIBDIR})
# Run-time pieces that no library link names: links and files opened from the
# desktop, the fonts documents name, the spelling dictionary, Wayland sessions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation, fonts-urw-base35, hunspell-en-us, qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/install ${CMAKE_BINARY_DIR}/tests/install)
