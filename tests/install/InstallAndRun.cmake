# Installs the built program into a fresh prefix and runs the installed
# program with a command-line job, away from the build tree.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCATALOGUE=... -P InstallAndRun.cmake
# The run needs a display (the program opens its window also for a job).

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

set(prefix "${WORK_DIR}/Pelmora Programm")  # a blank in the path on purpose
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/user" "${WORK_DIR}/docs")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}")
endif()

foreach(f bin/pelmora lib/pelmora/pelmora lib/pelmora/res/help/pelmora.hhp lib/pelmora/res/sample_catalog.xml
          lib/pelmora/res/xsd.zip
          share/applications/pelmora.desktop share/mime/packages/pelmora.xml
          share/icons/hicolor/16x16/apps/pelmora.png share/icons/hicolor/48x48/apps/pelmora.png
          share/icons/hicolor/128x128/apps/pelmora.png)
  if(NOT EXISTS "${prefix}/${f}")
    fail("not installed: ${f}")
  endif()
endforeach()
file(READ "${prefix}/share/applications/pelmora.desktop" entry)
string(FIND "${entry}" "Exec=\"${prefix}/bin/pelmora\" %f" at)
if(at LESS 0)
  fail("the desktop entry does not name the installed program:\n${entry}")
endif()
file(READ "${prefix}/share/mime/packages/pelmora.xml" mime)
string(FIND "${mime}" "<glob pattern=\"*.pmw\"/>" at)
if(at LESS 0)
  fail("the MIME type does not cover *.pmw")
endif()

# the installed program, with nothing pointing it back at the build tree
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=PELMORA_PROGRAM_DIR --unset=PELMORA_DATA_DIR
          "PELMORA_USER_DIR=${WORK_DIR}/user" "PELMORA_DOCUMENTS_DIR=${WORK_DIR}/docs"
          "${prefix}/bin/pelmora" "/in:bmecat:${CATALOGUE}" "/out:csv:tab:${WORK_DIR}/artikel.csv"
          "/out:error:${WORK_DIR}/fehler.txt" /auto
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
if(EXISTS "${WORK_DIR}/fehler.txt")
  file(READ "${WORK_DIR}/fehler.txt" log)
endif()
if(NOT rc EQUAL 0)
  fail("the installed program ended with ${rc}:\n${out}\n${log}")
endif()
if(NOT EXISTS "${WORK_DIR}/artikel.csv")
  fail("no export written:\n${out}\n${log}")
endif()
file(READ "${WORK_DIR}/artikel.csv" csv)
foreach(pid K-1 K-2 S-1)
  string(FIND "${csv}" "\"${pid}\"" at)
  if(at LESS 0)
    fail("article ${pid} missing in the export:\n${csv}")
  endif()
endforeach()
message(STATUS "installed into ${prefix} and ran a job")
