# Run by cmake --install: writes the launcher entry with the program it
# starts. ZD_DESKTOP_ENTRY_SOURCE and ZD_DESKTOP_ENTRY_NAME are set by the
# install rules before this script runs.
#
# Prefixes whose bin folder is always on PATH name the program alone; any
# other (~/.local, a scratch or moved prefix) names it by its full path,
# quoted as launcher entries want when it holds spaces or other reserved
# characters.
if(CMAKE_INSTALL_PREFIX MATCHES "(^|/)usr/?$|^/usr/local/?$")
  set(_exec ZorvDravel)
else()
  set(_exec "${CMAKE_INSTALL_PREFIX}/bin/ZorvDravel")
  string(REGEX REPLACE "/+" "/" _exec "${_exec}")
  if(_exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`=%[]")
    # Inside quotes: backslash, quote, backquote and dollar are escaped with a
    # backslash; the value's own escaping then doubles every backslash.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exec}")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
  endif()
  # A percent sign is a field code unless doubled.
  string(REPLACE "%" "%%" _exec "${_exec}")
endif()
file(READ "${ZD_DESKTOP_ENTRY_SOURCE}" _entry)
string(REPLACE "@ZD_EXEC@" "${_exec}" _entry "${_entry}")
set(_to "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${ZD_DESKTOP_ENTRY_NAME}")
message(STATUS "Installing: ${_to}")
file(WRITE "${_to}" "${_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_to}")
