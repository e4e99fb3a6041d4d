/*
 * Defines the columns, indexes and filters of the patient list and of the chart lookup, both over
 * KVPAT and both built from one shared definition. Each class hands its definition to a
 * ListCursor, which reads pages of 100 or 50 rows. The patient list keeps the hide-inactive choice
 * itself, so the same choice filters the grid and the case list. The chart lookup turns the typed
 * text "last, first" into a range on the name index plus a first-name filter.
 */
#include "PatientList.h"

#include "TcpQuery.h"

namespace {

const QString Patients = QStringLiteral("KVPAT");

// This wrapper lets the column tables below use plain literals. By default a column has no sort
// index and is shown.
ListColumn column(const char* field, const char* caption, int width, const char* sortIndex = "", bool shown = true)
{
    return listColumn(QString::fromUtf8(field), QString::fromUtf8(caption), width, QString::fromUtf8(sortIndex), shown);
}

// The patients of KVPAT by chart number, in name order to begin with.
ListDefinition patients(const char* window)
{
    // Both windows key on Chart Number and open in IDXNAME order. Each caller adds its own window
    // name and columns.
    ListDefinition d;
    d.table = Patients;
    d.window = QString::fromUtf8(window);
    d.grid = QStringLiteral("grdPatients");
    d.keyField = QStringLiteral("Chart Number");
    d.defaultIndex = QStringLiteral("IDXNAME");
    return d;
}

} // namespace

const QList<PatientList::SearchField>& PatientList::searchFields()
{
    static const QList<SearchField> fields{
        {QStringLiteral("Last Name, First Name"), QStringLiteral("IDXNAME")},
        {QStringLiteral("Chart Number"), QStringLiteral("PRIMARY")},
        {QStringLiteral("Social Security Number"), QStringLiteral("SSN")},
        {QStringLiteral("Patient ID #2"), QStringLiteral("IDXPATID")},
        {QStringLiteral("Assigned Provider"), QStringLiteral("ASSIGNED PROVIDER")},
    };
    return fields;
}

ListDefinition PatientList::definition(bool fullNumbers)
{
    // Only this list gets an inactive field. The chart lookup shows inactive patients too.
    ListDefinition d = patients("TformPatientList");
    d.inactiveField = QStringLiteral("Inactive");
    d.columns = {
        column("Chart Number", "Chart", 80, "PRIMARY"),
        column("Last Name", "Last Name", 130, "IDXNAME"),
        column("First Name", "First Name", 110),
        column("Middle Initial", "MI", 30),
        column("Date of Birth", "Birth Date", 85),
        column("Phone 1", "Home Phone", 105),
        column("Social Security Number", "Social Security", 105, "SSN"),
        column("Patient Type", "Type", 75),
        // What the patient owes now, beside the name: the first question at the desk.
        column("Patient_Remainder_Balance", "Remainder", 90),
        // Offered by Add Field.
        column("Patient ID #2", "Patient ID #2", 100, "IDXPATID", false),
        column("Assigned Provider", "Provider", 70, "ASSIGNED PROVIDER", false),
        column("Street 1", "Street", 160, "", false),
        column("City", "City", 120, "", false),
        column("State", "State", 45, "", false),
        column("Zip Code", "Zip Code", 80, "", false),
        column("Phone 2", "Work Phone", 105, "", false),
        column("Sex", "Sex", 60, "", false),
        column("EMail", "EMail", 180, "", false),
        column("Date of Last Payment", "Last Payment", 90, "", false),
    };
    // Masking changes only how the column is displayed. For example, "123-45-6789" is shown by its
    // last four digits, while searching still uses the SSN index on the whole number.
    if (!fullNumbers)
        for (ListColumn& c : d.columns)
            if (c.field == QLatin1String("Social Security Number"))
                c.format = ListFormat::LastFour;
    return d;
}

PatientList::PatientList(Connection& c, MessageBoxes& boxes, bool fullNumbers)
    : m_c(c), m_cursor(c, definition(fullNumbers), boxes)
{
    m_cursor.setPageSizes(PageSize, 0);
}

void PatientList::setSearchIndex(const QString& index)
{
    m_cursor.setIndex(index);
}

void PatientList::setHideInactive(bool hide)
{
    m_hideInactive = hide;
    // EMPTY(Inactive) keeps the rows whose Inactive column is empty. The flag is also stored
    // because cases() reads it.
    m_cursor.setFilter(hide ? QStringLiteral("EMPTY(Inactive)") : QString());
}

QList<PatientList::CaseRow> PatientList::cases(const QString& chart) const
{
    QList<CaseRow> out;
    // A blank chart answers with an empty list and runs no query.
    if (chart.trimmed().isEmpty())
        return out;
    TcpQuery q(m_c);
    q.setSql(QStringLiteral("SELECT [Case Number], [Description], [Guarantor], [Insurance Carrier #1], [Case Closed] FROM KVCAS "
                            "WHERE UPPER([Chart Number]) = ? ORDER BY [Case Number]"));
    q.setParams({Value(chart.trimmed().toUpper())});
    for (q.open(); !q.eof(); q.next()) {
        // Column 4 is [Case Closed]. Closed cases are skipped only while inactive records are
        // hidden.
        if (m_hideInactive && q.value(4).toBool())
            continue;
        out << CaseRow{q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                       q.value(3).toString().trimmed()};
    }
    return out;
}

// ---- ChartLookup

ListDefinition ChartLookup::definition()
{
    ListDefinition d = patients("TformChartLookup");
    d.columns = {
        // The typed name ranges over the name index, so the lookup keeps that order.
        column("Chart Number", "Chart Number", 100),
        column("Last Name", "Last Name", 140, "IDXNAME"),
        column("First Name", "First Name", 120),
        column("Date of Birth", "Birth Date", 90),
        column("Phone 1", "Home Phone", 105, "", false),
        column("Social Security Number", "Social Security", 105, "", false),
    };
    return d;
}

ChartLookup::ChartLookup(Connection& c, MessageBoxes& boxes) : m_cursor(c, definition(), boxes)
{
    m_cursor.setPageSizes(PageSize, 0);
}

void ChartLookup::search(const QString& typed)
{
    // For "Smith, Jo", last is "SMITH" and first is "JO". For "Smith", parts.value(1) is empty, so
    // first is empty. Text after a second comma is ignored.
    const QStringList parts = typed.split(u',');
    const QString last = parts.value(0).trimmed().toUpper();
    const QString first = parts.value(1).trimmed().toUpper();
    // The last name by the name index's range; the first name by a filter with the typed text bound.
    m_cursor.setIndex(QStringLiteral("IDXNAME"));
    if (last.isEmpty())
        m_cursor.clearRange();
    else
        m_cursor.setRange({Value(last)}, {Value(last)});
    if (first.isEmpty())
        m_cursor.setFilter(QString());
    else
        m_cursor.setFilter(QStringLiteral("UPPER(LEFT([First Name], %1)) = ?").arg(first.size()), {Value(first)});
    // The seek comes last, after the index, range and filter are all set, so the page it reads
    // reflects all three.
    m_cursor.seek(QString());
}
