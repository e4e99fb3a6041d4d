#pragma once

#include "Engine.h"
#include "FilterExpression.h"
#include "TableDef.h"

#include <QList>
#include <QString>

class RowData;

// When a charge is owed by the guarantor now. The condition is written once (PatientDue.cpp) from
// the responsibility, paid and accept-assignment flags of the charge, and rendered into each form
// that needs it:
//
//  - recordFilter(): the record-filter text over in-memory rows ("[Guarantor Responsible] = true
//    AND ...");
//  - tableFilter(): the table-filter text of a KVTRN table, xBase style with .T./.F. and .AND.,
//    preceded by the test that the row is a charge ("[Transaction Type] <= 'H' .AND. (...)");
//  - sql(): the record filter parsed and rendered as SQL with bound parameters;
//  - matches(): the record filter evaluated over a RowData.
//
// Without "Enforce Accept Assignment" every carrier must have finished; with it, a carrier that does
// not accept assignment does not hold the patient's part back. The flags follow SQL's three-valued
// logic in every form, so a null flag decides the same way in memory as in the database.
namespace PatientDue {

QString recordFilter(bool enforceAcceptAssignment);
QString tableFilter(bool enforceAcceptAssignment);

// The flag columns the condition reads, and Transaction Type for the table filter.
const QList<FieldDef>& fields();

// The record filter parsed over fields() (parsed once per flag value).
const FilterExpression& expression(bool enforceAcceptAssignment);
FilterExpression::Sql sql(EngineKind kind, bool enforceAcceptAssignment);
bool matches(const RowData& row, bool enforceAcceptAssignment);

} // namespace PatientDue
