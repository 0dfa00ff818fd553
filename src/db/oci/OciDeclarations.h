#pragma once
// The part of the Oracle Call Interface that the driver uses, declared here from Oracle's public
// OCI documentation: scalar types, opaque handle types, constants and the signatures of the entry
// points. The entry points are resolved at run time from the client library (OciLibrary.h), so
// nothing here links against Oracle software.

#include <cstddef>
#include <cstdint>

namespace kestrel::oci {

using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using oraub8 = uint64_t;
using sword = int;
using boolean = int;
using OraText = unsigned char;
using OCIDuration = ub2;

// Opaque handles and descriptors: only ever held by pointer.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIServer;
struct OCISession;
struct OCISnapshot;
struct OCIParam;
struct OCILobLocator;
struct OCIDateTime;

// Return codes.
inline constexpr sword OCI_SUCCESS = 0;
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
inline constexpr sword OCI_NEED_DATA = 99;
inline constexpr sword OCI_NO_DATA = 100;
inline constexpr sword OCI_ERROR = -1;
inline constexpr sword OCI_INVALID_HANDLE = -2;
inline constexpr sword OCI_STILL_EXECUTING = -3123;

// Modes.
inline constexpr ub4 OCI_DEFAULT = 0x00;            // environment: threaded off
inline constexpr ub4 OCI_THREADED = 0x01;           // environment: used by several threads
inline constexpr ub4 OCI_OBJECT = 0x02;             // environment: object mode (the OCIDateTime calls)
inline constexpr ub4 OCI_SYSDBA = 0x02;             // OCISessionBegin
inline constexpr ub4 OCI_CRED_RDBMS = 1;            // user name and password
inline constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;  // OCIStmtExecute
inline constexpr ub4 OCI_BATCH_ERRORS = 0x80;       // OCIStmtExecute
inline constexpr ub4 OCI_NTV_SYNTAX = 1;            // OCIStmtPrepare2 language
inline constexpr ub2 OCI_FETCH_NEXT = 0x02;

// Handle types.
inline constexpr ub4 OCI_HTYPE_ENV = 1;
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
inline constexpr ub4 OCI_HTYPE_STMT = 4;
inline constexpr ub4 OCI_HTYPE_BIND = 5;
inline constexpr ub4 OCI_HTYPE_DEFINE = 6;
inline constexpr ub4 OCI_HTYPE_SERVER = 8;
inline constexpr ub4 OCI_HTYPE_SESSION = 9;

// Descriptor types.
inline constexpr ub4 OCI_DTYPE_LOB = 50;
inline constexpr ub4 OCI_DTYPE_PARAM = 53;
inline constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;

// Attributes.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;        // ub2, parameter
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;        // ub2, parameter
inline constexpr ub4 OCI_ATTR_NAME = 4;             // OraText*, parameter
inline constexpr ub4 OCI_ATTR_PRECISION = 5;        // sb2 in a select-list describe
inline constexpr ub4 OCI_ATTR_SCALE = 6;            // sb1
inline constexpr ub4 OCI_ATTR_SERVER = 6;           // service context
inline constexpr ub4 OCI_ATTR_SESSION = 7;          // service context
inline constexpr ub4 OCI_ATTR_ROW_COUNT = 9;        // ub4, statement
inline constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;   // ub4, statement
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;     // ub4, statement
inline constexpr ub4 OCI_ATTR_USERNAME = 22;        // session
inline constexpr ub4 OCI_ATTR_PASSWORD = 23;        // session
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;       // ub2, statement
inline constexpr ub4 OCI_ATTR_NUM_DML_ERRORS = 73;  // ub4, statement
inline constexpr ub4 OCI_ATTR_DML_ROW_OFFSET = 74;  // ub4, error handle
inline constexpr ub4 OCI_ATTR_CHAR_USED = 285;      // ub1, parameter
inline constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;      // ub2, parameter
inline constexpr ub4 OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE = 438;  // ub4, session

// Statement types (OCI_ATTR_STMT_TYPE).
inline constexpr ub2 OCI_STMT_SELECT = 1;
inline constexpr ub2 OCI_STMT_UPDATE = 2;
inline constexpr ub2 OCI_STMT_DELETE = 3;
inline constexpr ub2 OCI_STMT_INSERT = 4;
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
inline constexpr ub2 OCI_STMT_BEGIN = 8;
inline constexpr ub2 OCI_STMT_DECLARE = 9;
inline constexpr ub2 OCI_STMT_CALL = 10;
inline constexpr ub2 OCI_STMT_MERGE = 16;

// Data types: internal codes reported by a describe, external codes used in binds and defines.
inline constexpr ub2 SQLT_CHR = 1;   // VARCHAR2
inline constexpr ub2 SQLT_NUM = 2;   // NUMBER
inline constexpr ub2 SQLT_INT = 3;   // signed integer
inline constexpr ub2 SQLT_FLT = 4;   // native floating point
inline constexpr ub2 SQLT_STR = 5;   // zero-terminated string
inline constexpr ub2 SQLT_VNU = 6;   // NUMBER with a length byte in front
inline constexpr ub2 SQLT_LNG = 8;   // LONG
inline constexpr ub2 SQLT_RID = 11;  // ROWID
inline constexpr ub2 SQLT_DAT = 12;  // DATE
inline constexpr ub2 SQLT_BFLOAT = 21;
inline constexpr ub2 SQLT_BDOUBLE = 22;
inline constexpr ub2 SQLT_BIN = 23;        // RAW
inline constexpr ub2 SQLT_LBI = 24;        // LONG RAW
inline constexpr ub2 SQLT_AFC = 96;        // CHAR
inline constexpr ub2 SQLT_IBFLOAT = 100;   // BINARY_FLOAT
inline constexpr ub2 SQLT_IBDOUBLE = 101;  // BINARY_DOUBLE
inline constexpr ub2 SQLT_RDD = 104;       // ROWID descriptor
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub2 SQLT_TIMESTAMP_INTERNAL = 180;  // as some describes report TIMESTAMP
inline constexpr ub2 SQLT_TIMESTAMP_TZ_INTERNAL = 181;
inline constexpr ub2 SQLT_DATE = 184;
inline constexpr ub2 SQLT_TIMESTAMP = 187;
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ_INTERNAL = 231;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
inline constexpr ub2 SQLT_UROWID = 208;

// Large objects.
inline constexpr ub1 OCI_TEMP_BLOB = 1;
inline constexpr ub1 OCI_TEMP_CLOB = 2;
inline constexpr OCIDuration OCI_DURATION_SESSION = 10;
inline constexpr ub1 OCI_ONE_PIECE = 0;
inline constexpr ub1 SQLCS_IMPLICIT = 1;

// Character set id of AL32UTF8.
inline constexpr ub2 OCI_AL32UTF8_ID = 873;

// Oracle error codes the driver reacts to.
inline constexpr sb4 ORA_SUCCESS_WITH_COMPILATION_ERROR = 24344;
inline constexpr sb4 ORA_FETCH_TRUNCATED = 1406;

// Entry points.
using OCICallbackLobRead2 = sb4 (*)(void* ctxp, const void* bufp, oraub8 len, ub1 piece, void** changed_bufpp,
                                    oraub8* changed_lenp);
using OCICallbackLobWrite2 = sb4 (*)(void* ctxp, void* bufp, oraub8* lenp, ub1* piece, void** changed_bufpp,
                                     oraub8* changed_lenp);

using FnOCIEnvNlsCreate = sword (*)(OCIEnv** envhpp, ub4 mode, void* ctxp,
                                    void* (*malocfp)(void* ctxp, size_t size),
                                    void* (*ralocfp)(void* ctxp, void* memptr, size_t newsize),
                                    void (*mfreefp)(void* ctxp, void* memptr), size_t xtramemsz,
                                    void** usrmempp, ub2 charset, ub2 ncharset);
using FnOCIHandleAlloc = sword (*)(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz,
                                   void** usrmempp);
using FnOCIHandleFree = sword (*)(void* hndlp, ub4 type);
using FnOCIDescriptorAlloc = sword (*)(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz,
                                       void** usrmempp);
using FnOCIDescriptorFree = sword (*)(void* descp, ub4 type);
using FnOCIAttrSet = sword (*)(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                               OCIError* errhp);
using FnOCIAttrGet = sword (*)(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,
                               ub4 attrtype, OCIError* errhp);
using FnOCIParamGet = sword (*)(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
using FnOCIErrorGet = sword (*)(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,
                                ub4 bufsiz, ub4 type);
using FnOCIServerAttach = sword (*)(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len,
                                    ub4 mode);
using FnOCIServerDetach = sword (*)(OCIServer* srvhp, OCIError* errhp, ub4 mode);
using FnOCISessionBegin = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,
                                    ub4 mode);
using FnOCISessionEnd = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
using FnOCIStmtPrepare2 = sword (*)(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp,
                                    const OraText* stmttext, ub4 stmt_len, const OraText* key, ub4 keylen,
                                    ub4 language, ub4 mode);
using FnOCIStmtRelease = sword (*)(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keylen,
                                   ub4 mode);
using FnOCIStmtExecute = sword (*)(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                   const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
using FnOCIStmtFetch2 = sword (*)(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation,
                                  sb4 scrollOffset, ub4 mode);
using FnOCIBindByPos = sword (*)(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position,
                                 void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                                 ub4 maxarr_len, ub4* curelep, ub4 mode);
using FnOCIDefineByPos = sword (*)(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position,
                                   void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep,
                                   ub4 mode);
using FnOCITransCommit = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using FnOCITransRollback = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using FnOCILobCreateTemporary = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid,
                                          ub1 csfrm, ub1 lobtype, boolean cache, OCIDuration duration);
using FnOCILobFreeTemporary = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
using FnOCILobWrite2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                                 oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece,
                                 void* ctxp, OCICallbackLobWrite2 cbfp, ub2 csid, ub1 csfrm);
using FnOCILobRead2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                                oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece,
                                void* ctxp, OCICallbackLobRead2 cbfp, ub2 csid, ub1 csfrm);
using FnOCILobGetLength2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp);
using FnOCIDateTimeConstruct = sword (*)(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 yr, ub1 mnth,
                                         ub1 dy, ub1 hr, ub1 mm, ub1 ss, ub4 fsec, OraText* timezone,
                                         size_t timezone_length);
using FnOCIDateTimeGetDate = sword (*)(void* hndl, OCIError* err, const OCIDateTime* date, sb2* yr, ub1* mnth,
                                       ub1* dy);
using FnOCIDateTimeGetTime = sword (*)(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hr, ub1* mm,
                                       ub1* ss, ub4* fsec);

// X-macro over every entry point the driver resolves: the loader, the function table and the
// stand-in library of the tests are all generated from this one list.
#define KESTREL_OCI_ENTRY_POINTS(X) \
  X(OCIEnvNlsCreate)                \
  X(OCIHandleAlloc)                 \
  X(OCIHandleFree)                  \
  X(OCIDescriptorAlloc)             \
  X(OCIDescriptorFree)              \
  X(OCIAttrSet)                     \
  X(OCIAttrGet)                     \
  X(OCIParamGet)                    \
  X(OCIErrorGet)                    \
  X(OCIServerAttach)                \
  X(OCIServerDetach)                \
  X(OCISessionBegin)                \
  X(OCISessionEnd)                  \
  X(OCIStmtPrepare2)                \
  X(OCIStmtRelease)                 \
  X(OCIStmtExecute)                 \
  X(OCIStmtFetch2)                  \
  X(OCIBindByPos)                   \
  X(OCIDefineByPos)                 \
  X(OCITransCommit)                 \
  X(OCITransRollback)               \
  X(OCILobCreateTemporary)          \
  X(OCILobFreeTemporary)            \
  X(OCILobWrite2)                   \
  X(OCILobRead2)                    \
  X(OCILobGetLength2)               \
  X(OCIDateTimeConstruct)           \
  X(OCIDateTimeGetDate)             \
  X(OCIDateTimeGetTime)

// The resolved entry points of one loaded client library.
struct OciApi {
#define KESTREL_OCI_MEMBER(name) Fn##name name = nullptr;
  KESTREL_OCI_ENTRY_POINTS(KESTREL_OCI_MEMBER)
#undef KESTREL_OCI_MEMBER
};

}  // namespace kestrel::oci
