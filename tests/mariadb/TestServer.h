#pragma once
// The MariaDB server of this test program, started by its main before the
// first test and stopped after the last.

#include <string>

#include "support/MariaDbServer.h"

MariaDbServer& TestServer();

// A new empty database on the test server; its name.
std::string NewDatabase(const std::string& name);
