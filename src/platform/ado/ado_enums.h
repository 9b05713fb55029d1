// Enumerations of the data access layer, with the numeric values the callers pass around.
#pragma once

namespace ado {

enum ObjectStateEnum : long {
    adStateClosed = 0,
    adStateOpen = 1,
};

enum CursorTypeEnum : long {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : long {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : long {
    adUseServer = 2,
    adUseClient = 3,
};

enum SchemaEnum : long {
    adSchemaColumns = 4,
    adSchemaTables = 20,
};

// adEditNone is 0, so any nonzero value means an edit or an add is pending.
enum EditModeEnum : long {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
};

// These are sparse type codes, not a dense range: 1, 9, 13 and 15 are among the missing numbers.
enum DataTypeEnum : long {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adDBFileTime = 137,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// Command kinds (1, 2, 4, 8) and options (0x10, 0x80, 0x200) use separate bits, so an option can
// be OR'd onto a kind: adCmdText | adExecuteNoRecords is 0x81. adOptionUnspecified and
// adCmdUnspecified share -1.
enum ExecuteOptionEnum : long {
    adOptionUnspecified = -1,
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adAsyncExecute = 0x10,
    adCmdTableDirect = 0x200,
    adExecuteNoRecords = 0x80,
};

// Several names share a value: Browse with ReadUncommitted, CursorStability with ReadCommitted,
// and Isolated with Serializable. A switch on this enum may list only one name of each pair.
enum IsolationLevelEnum : long {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactBrowse = 256,
    adXactReadCommitted = 4096,
    adXactCursorStability = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
    adXactIsolated = 1048576,
};

// GetRows: all remaining rows.
constexpr long adGetRowsRest = -1;

} // namespace ado
