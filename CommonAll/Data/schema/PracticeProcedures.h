#pragma once

#include <QString>

class ProcedureRegistry;

// The stored procedures of a practice, reached through "EXECUTE PROCEDURE name(args)":
//
//   SP_SETAMOUNTANDFDOS(ClaimNumber, Operation)  claim Amount and First Date of Service from the
//                                                claim's transactions; Operation 0 one claim,
//                                                1 the claims where either is missing, else all
//   sp_DeleteClaims(ClaimNumber)                 -> iError, sError
//   sp_ClaimsManagementClaimsCleanup()           -> iError, sError (settings 40 and 41)
//   sp_ClaimsManagementTransmissionCleanup()     -> iError, sError (settings 38 and 39)
//   SP_NextPrimaryKey(AKeyCount, AAppID)         -> FirstKey, LastKey: a block of AKeyCount keys
//                                                   of the application, never handed out twice
//   KSTAR_BOS(AInstanceID, AFieldKeysAndValues, AApplyToTableNamed) -> KSTAR_BOS_OUT
//
// (sp_DisableTriggers and sp_EnableTriggers come with every connection.)
//
// KSTAR_BOS takes one "Field Name=value" pair per line ("\n", "\r", "\t" and "\\" escapes in the
// value; an empty value clears the field). When the pairs give every field of the table's unique
// PRIMARY key, the record with that key is updated, or inserted when there is none; otherwise a
// new record is inserted (tables keyed by an AutoInc number, or without a unique PRIMARY key).
// Table and field names are checked against the schema; values are converted and width-checked as
// any field assignment is. Bad input changes nothing. KSTAR_BOS_OUT reads "Inserted" or "Updated",
// followed by the record's AutoInc number when the table has one.
namespace PracticeProcedures {

void install(ProcedureRegistry& registry);

// Messages of the claims-management procedures.
inline const QString Successful = QStringLiteral("Successful");
inline const QString NoSettingDays = QStringLiteral("No setting days configured");

} // namespace PracticeProcedures
