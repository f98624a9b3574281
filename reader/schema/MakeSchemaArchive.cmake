# Builds the schema archive xsd.zip from the schema files beside this script:
#
#   cmake -DSOURCE=<this folder> -DSTAGING=<work folder> -DARCHIVE=<xsd.zip> -P MakeSchemaArchive.cmake
#
# The archive holds GAEB_DA_XML.xsd at its top and the schemas it brings in
# below bmecat12/ and bmecat2005/ (see GAEB_DA_XML.xsd). The BMEcat schemas
# stay as published, with these changes made here:
#  - a copy of each for the namespace most files use, and for 1.2 one without
#    a namespace;
#  - the user-defined extension types accept any content (for 1.2 through
#    udx.xsd, for 2005 in the schema itself).
# The archive is not encrypted.

foreach(v SOURCE STAGING ARCHIVE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "MakeSchemaArchive.cmake: ${v} is not set")
  endif()
endforeach()

# string(REPLACE) that fails when the text is not there: a changed schema file
# must not silently give an archive that checks something else.
function(replace_checked var from to)
  string(FIND "${${var}}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "MakeSchemaArchive.cmake: \"${from}\" not found")
  endif()
  string(REPLACE "${from}" "${to}" result "${${var}}")
  set(${var} "${result}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}/bmecat12" "${STAGING}/bmecat2005")

file(COPY "${SOURCE}/GAEB_DA_XML.xsd" DESTINATION "${STAGING}")

# BMEcat 1.2
file(GLOB v12 "${SOURCE}/bmecat-1.2/*.xsd")
file(COPY ${v12} "${SOURCE}/udx.xsd" DESTINATION "${STAGING}/bmecat12")
file(READ "${SOURCE}/bmecat-1.2/bmecat_new_catalog_1_2.xsd" schema)
set(ns12 "http://www.bmecat.org/XMLSchema/1.2/bmecat_new_catalog")
set(copy "${schema}")
replace_checked(copy "targetNamespace=\"${ns12}\"" "targetNamespace=\"http://www.bmecat.org/bmecat/1.2/bmecat_new_catalog\"")
replace_checked(copy "xmlns=\"${ns12}\"" "xmlns=\"http://www.bmecat.org/bmecat/1.2/bmecat_new_catalog\"")
file(WRITE "${STAGING}/bmecat12/bmecat_new_catalog_1_2_bmecat_namespace.xsd" "${copy}")
set(copy "${schema}")
replace_checked(copy "targetNamespace=\"${ns12}\"" "")
replace_checked(copy "xmlns=\"${ns12}\"" "")
file(WRITE "${STAGING}/bmecat12/bmecat_new_catalog_1_2_no_namespace.xsd" "${copy}")

# BMEcat 2005
file(READ "${SOURCE}/bmecat-2005/bmecat_2005.xsd" schema)
set(any "<xsd:sequence><xsd:any namespace=\"##any\" processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xsd:sequence>")
foreach(udx udxCATALOGGROUP udxCLASSGROUP udxHEADER udxPRODUCT)
  replace_checked(schema "<xsd:complexType name=\"${udx}\"/>" "<xsd:complexType name=\"${udx}\">${any}</xsd:complexType>")
endforeach()
file(WRITE "${STAGING}/bmecat2005/bmecat_2005.xsd" "${schema}")
replace_checked(schema "targetNamespace=\"http://www.bmecat.org/bmecat/2005fd\"" "targetNamespace=\"http://www.bmecat.org/bmecat/2005\"")
replace_checked(schema "xmlns=\"http://www.bmecat.org/bmecat/2005fd\"" "xmlns=\"http://www.bmecat.org/bmecat/2005\"")
file(WRITE "${STAGING}/bmecat2005/bmecat_2005_bmecat_namespace.xsd" "${schema}")

# the archive replaces the old one only once it is whole; its folder may not
# exist yet in a fresh build folder (Ninja makes output folders itself, Make
# does not)
get_filename_component(archive_dir "${ARCHIVE}" DIRECTORY)
file(MAKE_DIRECTORY "${archive_dir}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}.part" --format=zip GAEB_DA_XML.xsd bmecat12 bmecat2005
  WORKING_DIRECTORY "${STAGING}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${ARCHIVE}.part")
  message(FATAL_ERROR "MakeSchemaArchive.cmake: the archive could not be written")
endif()
file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
