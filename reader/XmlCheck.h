#pragma once
// The XML checks that follow a catalogue load: the well-formedness check with
// libxml2 (validating against the DTD when the file declares one) and the XML
// schema validation by the outside validator (xmllint) with the schema archive
// of the data folder. Neither uses reader state; CBMECatRead's members of the
// same names forward here.
//
// The validator is the program "xmllint" in the folder that the registry value
// HKEY_CURRENT_USER "Software\Altova\AltovaXML\LastStates", "LastDirectory"
// names (the registry store answers with xmllint's folder when it is installed).
// The schema archive "xsd.zip" (for files with a Version element: "xsd" + its
// text + ".zip") lies in the data folder and holds the schema under the name
// "GAEB_DA_XML.xsd"; an encrypted archive needs the password in the main
// settings file, and decrypting archives is not available with every zip
// library build (an archive that cannot be decrypted counts as unusable).

#include "platform/CString.h"

namespace xmlcheck {

// Parses the whole file once. 1: no error. 0: an error was found, and the
// message for the first one is appended to *pMessages (when not null):
//   "Überprüfung auf XML-Syntax in Zeile N fehlerhaft: \r\nFehler: REASON\r\n\r\nText: LINE\r\n"
// 0 without a message when the parser itself cannot be set up.
// The network is never used; external entities (the DTD) are loaded only from
// the file's own folder; entities are never expanded into the document.
// A DTD that the DOCTYPE names but that cannot be loaded (missing, or not in
// the file's folder) gives 0 and one line
//   "Überprüfung auf XML-Syntax in Zeile N: REASON Die Datei wird ohne die DTD auf XML-Syntax geprüft.\r\n"
// and the whole file is then checked without the DTD (its first error
// follows as above).
// *pWellFormed (when not null): the file could be read and is well-formed
// XML; a DTD validity error or a DTD that could not be loaded leaves it true.
int CheckXmlSyntax(const CString& strPath, CString* pMessages, bool* pWellFormed = nullptr);

// Result codes of ValidateXmlSchema.
enum SchemaResult {
    kSchemaInvalid = 0,         // the validator ran and did not accept the file
    kSchemaValid = 1,           // the validator ran and accepted the file
    kValidatorNotStarted = -1,  // could not be started, or was ended after the time limit
    kValidatorMissing = -2,     // no validator folder registered
    kArchiveUnusable = -3,      // the schema archive cannot be opened or unpacked, or the
                                // Version text is no plain name
};

// Validates the file against the schema of the archive "xsd<Version>.zip" of
// the data folder with xmllint; the validator's output goes to "validate.txt"
// in the per-user folder and, under "\r\nÜberprüfung auf XML-Schema: ", into
// *pMessages (when not null). Returns a SchemaResult.
int ValidateXmlSchema(const CString& strPath, CString* pMessages);
// The same with another time limit for the validator (ms).
int ValidateXmlSchema(const CString& strPath, CString* pMessages, int timeLimitMs);

// The text of the first Version element of a file when start and end tag stand
// on the first line that holds either of them, with CR, LF and blanks removed;
// "" in every other case (also when the file cannot be opened).
CString ReadVersionElement(const CString& strPath);

// Names of the settings that ValidateXmlSchema reads.

// The time the validator may run before it is ended (ms).
inline constexpr int kValidatorTimeLimitMs = 30 * 60 * 1000;

}  // namespace xmlcheck
