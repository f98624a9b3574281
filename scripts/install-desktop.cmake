# Run by `cmake --install`: puts bin/pelmora (a link to the program in its own
# folder), writes the desktop entry with the installed program's full path and
# lets the desktop's caches learn the entry and the work-file type.
# PELMORA_SOURCE_DIR and PELMORA_INSTALL_DIR come from the install rules.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
message(STATUS "Installing: ${root}/bin/pelmora")
file(CREATE_LINK "../${PELMORA_INSTALL_DIR}/pelmora" "${root}/bin/pelmora" SYMBOLIC)

# the program by its full path (quoted: the prefix may hold blanks)
file(READ "${PELMORA_SOURCE_DIR}/res/pelmora.desktop" entry)
string(REPLACE "Exec=pelmora " "Exec=\"${CMAKE_INSTALL_PREFIX}/bin/pelmora\" " entry "${entry}")
message(STATUS "Installing: ${root}/share/applications/pelmora.desktop")
file(WRITE "${root}/share/applications/pelmora.desktop" "${entry}")

# not when staging for a package: its installation runs the tools
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  find_program(update_desktop update-desktop-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${root}/share/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${root}/share/applications" OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
