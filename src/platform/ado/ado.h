// The data access layer: Connection, Recordset, Fields, Errors.
#pragma once

#include "platform/ado/ado_enums.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
