#pragma once
// The catalogue model: element classes, node list, field tables, work file.

#include "model/CSet.h"
#include "model/ElementList.h"
#include "model/FieldTables.h"
#include "model/HeaderElements.h"
#include "model/ProductElements.h"
#include "model/UdxElements.h"
#include "model/WorkFile.h"
