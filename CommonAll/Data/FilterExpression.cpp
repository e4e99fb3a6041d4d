/*
 * Compiles a filter typed by a user into a typed expression tree. The tree is then either
 * evaluated against one row at a time, or rendered as SQL with bound parameters for either engine.
 * normalize first turns empty quoted strings into null. Parser then tokenises with one token of
 * lookahead and builds nodes by precedence (OR, AND, NOT, comparison, additive, multiplicative,
 * unary, primary), folding CTOD, TODAY and DATE into literals. eval follows SQL's three-valued
 * logic with empty values read as null, and SqlWriter renders the same operators in each dialect,
 * collecting parameters in placeholder order.
 */
#include "FilterExpression.h"

#include "Clock.h"
#include "DataError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// IsNull and IsNotNull come only from = or <> against a null literal; Func covers every function
// not folded at parse time.
enum class Kind { Literal, Field, Not, And, Or, Cmp, Arith, Neg, Func, IsNull, IsNotNull };
// The static type the parser infers for a node. It picks concatenation, date shift or numeric
// arithmetic, and how EMPTY is rendered.
enum class Type { Unknown, Text, Number, Bool, Date, DateTime };

// Time and binary columns get no inferred type. Every other non-text, non-logical, non-date type,
// money included, counts as Number.
Type typeOfField(FieldType t)
{
    switch (t) {
    case FieldType::Char: case FieldType::Memo: return Type::Text;
    case FieldType::Logical: return Type::Bool;
    case FieldType::Date: return Type::Date;
    case FieldType::TimeStamp: return Type::DateTime;
    case FieldType::Time: case FieldType::Binary: return Type::Unknown;
    default: return Type::Number;
    }
}

Type typeOfValue(const Value& v)
{
    if (v.isString()) return Type::Text;
    if (v.isBool()) return Type::Bool;
    if (v.isDate()) return Type::Date;
    if (v.isDateTime()) return Type::DateTime;
    if (v.isNumeric()) return Type::Number;
    return Type::Unknown;
}

// Every parse error ends here, as a BadFilter DataError that quotes the whole normalized text.
[[noreturn]] void bad(const QString& text, const QString& why)
{
    throw DataError(DataError::BadFilter, QStringLiteral("Invalid filter expression \"%1\": %2").arg(text, why));
}

QDate ctod(const QString& s)
{
    // Reads month/day/year with one- or two-digit month and day. A two-digit year below 50 goes to
    // the 2000s and from 50 up to the 1900s: "49" gives 2049, "50" gives 1950. A month or day out
    // of range gives an invalid date.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    int y = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        y += y < 50 ? 2000 : 1900;
    return QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
}

} // namespace

struct FilterExpression::Node {
    Kind kind = Kind::Literal;
    QString op;          // comparison or arithmetic operator, function name
    Value value;         // literal
    // The index into the field list, set only for Field nodes.
    int field = -1;
    // Fixed when the node is made, from the operator and its operands' types.
    Type type = Type::Unknown;
    int height = 1;      // levels below and including this node; bounded by the parser
    std::vector<std::unique_ptr<Node>> args;
};

using Node = FilterExpression::Node;
using NodePtr = std::unique_ptr<Node>;

namespace {

struct Token {
    enum T { End, Number, String, Ident, Field, Op, LParen, RParen, Comma, Param } t = End;
    QString text;
    // The field index of a Field token. pos is the 0-based offset where the token starts, shown
    // 1-based in messages.
    int field = -1;
    qsizetype pos = 0;
};

// Typed text reaches the parser, and every later pass (SQL, evaluation, even destruction) recurses
// over the tree: a bound on its height keeps a hostile or runaway filter from exhausting the stack,
// and stays well inside the engines' own expression-depth limits.
constexpr int kMaxFilterDepth = 200;

class Parser
{
public:
    // Field indexes are sorted by name length, longest first, so the first name matched while
    // tokenising is the longest. With fields "Name" and "Name 2", the text "Name 2 = 1" reads the
    // second. The first token is read here, so parse() starts with a current token.
    Parser(const QString& text, const QList<FieldDef>& fields, const QList<Value>& params, const Clock* clock)
        : m_s(text), m_fields(fields), m_params(params), m_clock(clock)
    {
        for (int i = 0; i < fields.size(); ++i)
            m_byLength.append(i);
        std::sort(m_byLength.begin(), m_byLength.end(),
                  [&](int a, int b) { return fields[a].name.size() > fields[b].name.size(); });
        advance();
    }

    NodePtr parse()
    {
        NodePtr n = orExpr();
        if (m_tok.t != Token::End)
            fail(QStringLiteral("unexpected \"%1\" at position %2").arg(m_tok.text).arg(m_tok.pos + 1));
        // Parameters must match exactly: leftover values are an error, just as missing ones are.
        if (m_nextParam != m_params.size())
            fail(QStringLiteral("%1 values given for %2 parameters").arg(m_params.size()).arg(m_nextParam));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) { bad(m_s, why); }

    [[noreturn]] void tooDeep()
    {
        fail(QStringLiteral("it is nested more than %1 levels deep").arg(kMaxFilterDepth));
    }

    // Counts the parser's own recursion (parentheses, function arguments, NOT and minus runs),
    // which goes deep before any node exists to measure.
    struct Nest {
        Parser& p;
        // The counter rises on entry and falls in the destructor, so it also unwinds when a
        // failure throws out of the parser.
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.m_nesting > kMaxFilterDepth)
                p.tooDeep();
        }
        ~Nest() { --p.m_nesting; }
    };

    // Records a finished node's height; long AND/OR/arithmetic chains grow the tree without recursion.
    NodePtr sealed(NodePtr n)
    {
        // For example, a AND b AND c builds And(And(a, b), c): the inner node gets height 2 and
        // the outer 3, though the parser never recursed.
        int below = 0;
        for (const NodePtr& a : n->args)
            below = std::max(below, a->height);
        n->height = below + 1;
        if (n->height > kMaxFilterDepth)
            tooDeep();
        return n;
    }

    // Letters, digits, underscore and '#' make up words and unbracketed field names.
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

    bool dotWord(const char* word)
    {
        const QString w = QString::fromLatin1(word);
        // A case-insensitive prefix test at the current position. It consumes the word only on a
        // match and leaves the position alone otherwise.
        if (m_s.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    void advance()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
        m_tok = Token{};
        m_tok.pos = m_pos;
        if (m_pos >= m_s.size())
            return;
        const QChar c = m_s[m_pos];
        // Dotted words are tried before numbers, so ".T." becomes a word while ".5" falls through
        // to the number branch.
        if (c == u'.') {
            for (const char* w : {".AND.", ".OR.", ".NOT.", ".T.", ".F."}) {
                if (dotWord(w)) {
                    m_tok.t = Token::Ident;
                    m_tok.text = QString::fromLatin1(w).toUpper();
                    return;
                }
            }
        }
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit())) {
            const qsizetype start = m_pos;
            // Digits and dots are taken alike, so "1.2.3" becomes one token, which then fails in
            // primary's conversion.
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == u'.'))
                ++m_pos;
            m_tok.t = Token::Number;
            m_tok.text = m_s.mid(start, m_pos - start);
            return;
        }
        if (c == u'\'' || c == u'"') {
            // A string has no escapes and ends at the next quote of the same kind, so a quote of
            // the other kind may appear inside it.
            const qsizetype end = m_s.indexOf(c, m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated string at position %1").arg(m_pos + 1));
            m_tok.t = Token::String;
            m_tok.text = m_s.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return;
        }
        if (c == u'[') {
            const qsizetype end = m_s.indexOf(u']', m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated field name at position %1").arg(m_pos + 1));
            // A bracketed name is trimmed and matched to a field without regard to case; an
            // unknown name fails at once instead of becoming a word.
            const QString name = m_s.mid(m_pos + 1, end - m_pos - 1).trimmed();
            m_tok.t = Token::Field;
            m_tok.field = fieldIndex(name);
            if (m_tok.field < 0)
                fail(QStringLiteral("unknown field \"%1\"").arg(name));
            m_tok.text = name;
            m_pos = end + 1;
            return;
        }
        if (identChar(c)) {
            // Field names may hold blanks: take the longest field name the text starts with.
            for (int i : m_byLength) {
                const QString& name = m_fields[i].name;
                // The name must end before an identifier character, so a field "Age" is not
                // matched inside "Ages".
                if (m_s.mid(m_pos, name.size()).compare(name, Qt::CaseInsensitive) == 0
                    && (m_pos + name.size() >= m_s.size() || !identChar(m_s[m_pos + name.size()]))) {
                    m_tok.t = Token::Field;
                    m_tok.field = i;
                    m_tok.text = name;
                    m_pos += name.size();
                    return;
                }
            }
            // Any other run of identifier characters becomes an upper-cased word: a keyword, a
            // function name or an unknown field.
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && identChar(m_s[m_pos]))
                ++m_pos;
            m_tok.t = Token::Ident;
            m_tok.text = m_s.mid(start, m_pos - start).toUpper();
            return;
        }
        if (c == u'(') { m_tok.t = Token::LParen; m_tok.text = c; ++m_pos; return; }
        if (c == u')') { m_tok.t = Token::RParen; m_tok.text = c; ++m_pos; return; }
        if (c == u',') { m_tok.t = Token::Comma; m_tok.text = c; ++m_pos; return; }
        if (c == u'?') { m_tok.t = Token::Param; m_tok.text = c; ++m_pos; return; }
        // Two-character operators come before their one-character prefixes, so "<=" is not read as
        // "<" followed by "=".
        for (const char* op : {"<>", "<=", ">=", "!=", "==", "=", "<", ">", "#", "+", "-", "*", "/", "!"}) {
            if (dotWord(op)) {
                m_tok.t = Token::Op;
                m_tok.text = QString::fromLatin1(op);
                return;
            }
        }
        fail(QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(m_pos + 1));
    }

    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    bool isWord(const char* a, const char* b = nullptr) const
    {
        return m_tok.t == Token::Ident && (m_tok.text == QLatin1String(a) || (b && m_tok.text == QLatin1String(b)));
    }
    bool isOp(const char* op) const { return m_tok.t == Token::Op && m_tok.text == QLatin1String(op); }

    static NodePtr make(Kind k, Type t) { auto n = std::make_unique<Node>(); n->kind = k; n->type = t; return n; }

    NodePtr orExpr()
    {
        // Only orExpr holds a Nest, because parentheses and function arguments recurse through it;
        // AND and OR chains loop without recursing.
        Nest nest(*this);
        NodePtr left = andExpr();
        while (isWord("OR", ".OR.")) {
            advance();
            NodePtr n = make(Kind::Or, Type::Bool);
            n->args.push_back(std::move(left));
            n->args.push_back(andExpr());
            left = sealed(std::move(n));
        }
        return left;
    }

    NodePtr andExpr()
    {
        NodePtr left = notExpr();
        while (isWord("AND", ".AND.")) {
            advance();
            NodePtr n = make(Kind::And, Type::Bool);
            n->args.push_back(std::move(left));
            n->args.push_back(notExpr());
            left = sealed(std::move(n));
        }
        return left;
    }

    NodePtr notExpr()
    {
        // NOT and ! bind tighter than AND, so NOT a AND b means (NOT a) AND b. Each NOT in a run
        // recurses and is counted by Nest.
        if (isWord("NOT", ".NOT.") || isOp("!")) {
            Nest nest(*this);
            advance();
            NodePtr n = make(Kind::Not, Type::Bool);
            n->args.push_back(notExpr());
            return sealed(std::move(n));
        }
        return comparison();
    }

    static bool isNullLiteral(const Node& n) { return n.kind == Kind::Literal && n.value.isNull(); }

    NodePtr comparison()
    {
        NodePtr left = additive();
        // Only one comparison is taken per level: in a = b = c the second "=" is left over, and
        // parse() rejects it. After reading, "==" becomes "=", and "!=" and "#" become "<>".
        static const char* ops[] = {"=", "==", "<>", "!=", "#", "<", "<=", ">", ">="};
        for (const char* op : ops) {
            if (!isOp(op))
                continue;
            QString o = QString::fromLatin1(op);
            advance();
            NodePtr right = additive();
            if (o == u"==")
                o = QStringLiteral("=");
            if (o == u"!=" || o == u"#")
                o = QStringLiteral("<>");
            const bool leftNull = isNullLiteral(*left), rightNull = isNullLiteral(*right);
            // A comparison with one null literal becomes a null test, so x = NULL is IsNull(x) and
            // NULL <> x is IsNotNull(x). NULL = NULL stays a comparison, which evaluates to
            // unknown.
            if ((o == u"=" || o == u"<>") && (leftNull || rightNull) && !(leftNull && rightNull)) {
                NodePtr n = make(o == u"=" ? Kind::IsNull : Kind::IsNotNull, Type::Bool);
                n->args.push_back(leftNull ? std::move(right) : std::move(left));
                return sealed(std::move(n));
            }
            NodePtr n = make(Kind::Cmp, Type::Bool);
            n->op = o;
            n->args.push_back(std::move(left));
            n->args.push_back(std::move(right));
            return sealed(std::move(n));
        }
        return left;
    }

    NodePtr additive()
    {
        NodePtr left = multiplicative();
        while (isOp("+") || isOp("-")) {
            const QString op = m_tok.text;
            advance();
            NodePtr right = multiplicative();
            // The result of + or - is text when either side is text, and then only + is allowed.
            // Date minus date is a number, a date on the left otherwise gives a date, and the rest
            // are numbers. So a Date field + 30 is a Date, and 1 + "a" is text.
            Type t = Type::Number;
            if (left->type == Type::Text || right->type == Type::Text)
                t = Type::Text;
            else if (left->type == Type::Date && right->type == Type::Date && op == u"-")
                t = Type::Number;
            else if (left->type == Type::Date)
                t = Type::Date;
            if (t == Type::Text && op == u"-")
                fail(QStringLiteral("text cannot be subtracted"));
            NodePtr n = make(Kind::Arith, t);
            n->op = op;
            n->args.push_back(std::move(left));
            n->args.push_back(std::move(right));
            left = sealed(std::move(n));
        }
        return left;
    }

    NodePtr multiplicative()
    {
        NodePtr left = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            advance();
            // Products and quotients are always typed Number, whatever their operands.
            NodePtr n = make(Kind::Arith, Type::Number);
            n->op = op;
            n->args.push_back(std::move(left));
            n->args.push_back(unary());
            left = sealed(std::move(n));
        }
        return left;
    }

    NodePtr unary()
    {
        if (isOp("-")) {
            // Each leading minus is one level of recursion, so runs of minus signs count toward
            // the nesting limit.
            Nest nest(*this);
            advance();
            NodePtr n = make(Kind::Neg, Type::Number);
            n->args.push_back(unary());
            return sealed(std::move(n));
        }
        return primary();
    }

    NodePtr literal(Value v)
    {
        NodePtr n = make(Kind::Literal, typeOfValue(v));
        n->value = std::move(v);
        return n;
    }

    NodePtr primary()
    {
        const Token tok = m_tok;
        switch (tok.t) {
        case Token::Number: {
            advance();
            bool ok = false;
            // A number without a dot becomes a 64-bit integer. One too large for that, or any
            // number with a dot, becomes a double.
            if (!tok.text.contains(u'.')) {
                const qlonglong n = tok.text.toLongLong(&ok);
                if (ok)
                    return literal(Value(std::int64_t(n)));
            }
            const double d = tok.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad number \"%1\"").arg(tok.text));
            return literal(Value(d));
        }
        case Token::String:
            advance();
            // An empty string literal is null, the same as NULL.
            return literal(tok.text.isEmpty() ? Value() : Value(tok.text));
        case Token::Param: {
            // A value bound in place of the ?: it never passes through the expression's text.
            advance();
            if (m_nextParam >= m_params.size())
                fail(QStringLiteral("no value for the parameter at position %1").arg(tok.pos + 1));
            const Value& v = m_params[m_nextParam++];
            // An empty bound value also becomes a null literal. Other values are copied into the
            // tree, and the SQL writer binds them again as parameters.
            return literal(v.isEmpty() ? Value() : v);
        }
        case Token::Field: {
            advance();
            NodePtr n = make(Kind::Field, typeOfField(m_fields[tok.field].type));
            n->field = tok.field;
            return n;
        }
        case Token::LParen: {
            advance();
            NodePtr n = orExpr();
            if (m_tok.t != Token::RParen)
                fail(QStringLiteral("missing ')' at position %1").arg(m_tok.pos + 1));
            advance();
            return n;
        }
        case Token::Ident: {
            advance();
            // TRUE, FALSE and NULL, and their dotted forms, are literals. A word followed by '('
            // is a function call, and any other word is reported as an unknown field.
            if (tok.text == u"TRUE" || tok.text == u".T.")
                return literal(Value(true));
            if (tok.text == u"FALSE" || tok.text == u".F.")
                return literal(Value(false));
            if (tok.text == u"NULL")
                return literal(Value());
            if (m_tok.t == Token::LParen)
                return function(tok);
            fail(QStringLiteral("unknown field \"%1\"").arg(tok.text));
        }
        default:
            break;
        }
        if (tok.t == Token::End)
            fail(QStringLiteral("the expression ends too early"));
        fail(QStringLiteral("unexpected \"%1\" at position %2").arg(tok.text).arg(tok.pos + 1));
    }

    NodePtr function(const Token& name)
    {
        advance();   // (
        std::vector<NodePtr> args;
        // Arguments are full expressions separated by commas. Their count is checked against the
        // table below only after the closing parenthesis.
        if (m_tok.t != Token::RParen) {
            for (;;) {
                args.push_back(orExpr());
                if (m_tok.t == Token::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (m_tok.t != Token::RParen)
            fail(QStringLiteral("missing ')' after the arguments of %1").arg(name.text));
        advance();

        struct Fn { const char* name; int minArgs; int maxArgs; Type type; };
        static const Fn fns[] = {
            {"CTOD", 1, 1, Type::Date},   {"DTOS", 1, 1, Type::Text},   {"UPPER", 1, 1, Type::Text},
            {"LOWER", 1, 1, Type::Text},  {"TRIM", 1, 1, Type::Text},   {"RTRIM", 1, 1, Type::Text},
            {"LTRIM", 1, 1, Type::Text},  {"ALLTRIM", 1, 1, Type::Text}, {"EMPTY", 1, 1, Type::Bool},
            {"LEFT", 2, 2, Type::Text},   {"SUBSTR", 2, 3, Type::Text}, {"YEAR", 1, 1, Type::Number},
            {"MONTH", 1, 1, Type::Number}, {"DAY", 1, 1, Type::Number}, {"TODAY", 0, 0, Type::Date},
            {"DATE", 0, 0, Type::Date},
        };
        for (const Fn& f : fns) {
            if (name.text != QLatin1String(f.name))
                continue;
            if (int(args.size()) < f.minArgs || int(args.size()) > f.maxArgs)
                fail(QStringLiteral("wrong number of arguments to %1").arg(name.text));
            // CTOD and TODAY/DATE are folded into literals here, so the tree holds a fixed date.
            // TODAY() is the clock's day when the expression was built, not when a row is
            // evaluated.
            if (name.text == u"CTOD") {
                // A literal date text is converted once, here; an empty one is null.
                if (args[0]->kind != Kind::Literal)
                    fail(QStringLiteral("CTOD needs a date text such as \"12/31/2026\""));
                if (args[0]->value.isEmpty())
                    return literal(Value());
                const QDate d = ctod(args[0]->value.toString());
                if (!d.isValid())
                    fail(QStringLiteral("\"%1\" is not a date").arg(args[0]->value.toString()));
                return literal(Value(d));
            }
            if (name.text == u"TODAY" || name.text == u"DATE") {
                if (!m_clock)
                    fail(QStringLiteral("no clock for %1()").arg(name.text));
                return literal(Value(m_clock->today()));
            }
            // Other functions stay Func nodes, and their result type comes from the table, not
            // from their arguments.
            NodePtr n = make(Kind::Func, f.type);
            n->op = name.text;
            n->args = std::move(args);
            return sealed(std::move(n));
        }
        fail(QStringLiteral("unknown function %1").arg(name.text));
    }

    QString m_s;
    const QList<FieldDef>& m_fields;
    const QList<Value>& m_params;
    qsizetype m_nextParam = 0;
    const Clock* m_clock;
    QList<int> m_byLength;
    qsizetype m_pos = 0;
    int m_nesting = 0;
    Token m_tok;
};

// ---- evaluation (three-valued, like SQL) ----

int compareValues(const Value& a, const Value& b)
{
    // Integers and currency amounts compare exactly as Currency, and any double turns both sides
    // into doubles. Then come booleans (false before true), dates and date-times, and last text by
    // QString::compare, which is case-sensitive.
    if (a.isNumeric() && b.isNumeric()) {
        if ((a.isCurrency() || a.isInt()) && (b.isCurrency() || b.isInt())) {
            const Currency x = a.toCurrency(), y = b.toCurrency();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isBool() || b.isBool())
        return int(a.toBool()) - int(b.toBool());
    if (a.isDate() || b.isDate()) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isDateTime() || b.isDateTime()) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString());
}

Value eval(const Node& n, const FilterExpression::RowReader& row);

Value evalBool(const Node& n, const FilterExpression::RowReader& row)
{
    // Collapses a value to true, false or null; an empty value is null.
    const Value v = eval(n, row);
    if (v.isEmpty())
        return {};
    return Value(v.toBool());
}

Value eval(const Node& n, const FilterExpression::RowReader& row)
{
    switch (n.kind) {
    case Kind::Literal:
        return n.value;
    case Kind::Field: {
        // A field whose value is empty reads as null, so the null tests, EMPTY and comparisons
        // treat it like a missing value.
        Value v = row(n.field);
        return v.isEmpty() ? Value() : v;
    }
    case Kind::Not: {
        const Value v = evalBool(*n.args[0], row);
        return v.isNull() ? Value() : Value(!v.toBool());
    }
    case Kind::And: case Kind::Or: {
        const bool isAnd = n.kind == Kind::And;
        bool unknown = false;
        // A decisive operand returns at once: false for AND, even after a null, and true for OR.
        // Otherwise any null operand makes the result null, so null AND true is null.
        for (const auto& a : n.args) {
            const Value v = evalBool(*a, row);
            if (v.isNull())
                unknown = true;
            else if (v.toBool() != isAnd)
                return Value(!isAnd);
        }
        return unknown ? Value() : Value(isAnd);
    }
    case Kind::IsNull:
        return Value(eval(*n.args[0], row).isEmpty());
    case Kind::IsNotNull:
        return Value(!eval(*n.args[0], row).isEmpty());
    case Kind::Cmp: {
        const Value a = eval(*n.args[0], row), b = eval(*n.args[1], row);
        // A comparison with a null side is unknown, not false, and matches() then treats it as no
        // match.
        if (a.isEmpty() || b.isEmpty())
            return {};
        const int c = compareValues(a, b);
        if (n.op == u"=") return Value(c == 0);
        if (n.op == u"<>") return Value(c != 0);
        if (n.op == u"<") return Value(c < 0);
        if (n.op == u"<=") return Value(c <= 0);
        if (n.op == u">") return Value(c > 0);
        return Value(c >= 0);
    }
    case Kind::Neg: {
        const Value a = eval(*n.args[0], row);
        if (a.isEmpty()) return {};
        if (a.isInt()) return Value(-a.toInt());
        if (a.isCurrency()) return Value(-a.toCurrency());
        return Value(-a.toDouble());
    }
    case Kind::Arith: {
        const Value a = eval(*n.args[0], row), b = eval(*n.args[1], row);
        if (a.isEmpty() || b.isEmpty())
            return {};
        if (n.type == Type::Text)
            return Value(a.toString() + b.toString());
        if (n.type == Type::Date)
            return Value(a.toDate().addDays(n.op == u"+" ? b.toInt() : -b.toInt()));
        if (a.isDate() && b.isDate())
            return Value(std::int64_t(b.toDate().daysTo(a.toDate())));
        // Whole numbers stay 64-bit. Division truncates toward zero (7 / 2 gives 3, -7 / 2 gives
        // -3), and a zero divisor gives null.
        if (a.isInt() && b.isInt()) {
            const std::int64_t x = a.toInt(), y = b.toInt();
            if (n.op == u"+") return Value(x + y);
            if (n.op == u"-") return Value(x - y);
            if (n.op == u"*") return Value(x * y);
            if (y == 0) return {};
            return Value(x / y);
        }
        // Sums and differences of currency and integer values stay exact as Currency. Products,
        // quotients and anything involving a double go through doubles, where a zero divisor also
        // gives null.
        if ((n.op == u"+" || n.op == u"-") && (a.isCurrency() || a.isInt()) && (b.isCurrency() || b.isInt()))
            return Value(n.op == u"+" ? a.toCurrency() + b.toCurrency() : a.toCurrency() - b.toCurrency());
        const double x = a.toDouble(), y = b.toDouble();
        if (n.op == u"+") return Value(x + y);
        if (n.op == u"-") return Value(x - y);
        if (n.op == u"*") return Value(x * y);
        if (y == 0) return {};
        return Value(x / y);
    }
    case Kind::Func: {
        if (n.op == u"EMPTY") {
            const Value v = eval(*n.args[0], row);
            // EMPTY is true for null, for a zero number and for false, and false for any other
            // value. An empty field has already become null, so it counts as empty.
            if (v.isEmpty()) return Value(true);
            if (v.isNumeric()) return Value(v.toDouble() == 0.0);
            if (v.isBool()) return Value(!v.toBool());
            return Value(false);
        }
        const Value a = eval(*n.args[0], row);
        if (a.isEmpty())
            return {};
        // A text result that comes out empty is null, so UPPER of an all-blank value trimmed to
        // nothing stays null.
        auto text = [](const QString& s) { return s.isEmpty() ? Value() : Value(s); };
        if (n.op == u"UPPER") return text(a.toString().toUpper());
        if (n.op == u"LOWER") return text(a.toString().toLower());
        if (n.op == u"TRIM" || n.op == u"ALLTRIM") return text(a.toString().trimmed());
        if (n.op == u"RTRIM") {
            QString s = a.toString();
            while (!s.isEmpty() && s.back() == u' ') s.chop(1);
            return text(s);
        }
        if (n.op == u"LTRIM") {
            QString s = a.toString();
            qsizetype i = 0;
            while (i < s.size() && s[i] == u' ') ++i;
            return text(s.mid(i));
        }
        if (n.op == u"DTOS") return text(a.toDate().toString(QStringLiteral("yyyyMMdd")));
        if (n.op == u"YEAR") return Value(std::int64_t(a.toDate().year()));
        if (n.op == u"MONTH") return Value(std::int64_t(a.toDate().month()));
        if (n.op == u"DAY") return Value(std::int64_t(a.toDate().day()));
        if (n.op == u"LEFT") {
            const Value len = eval(*n.args[1], row);
            return len.isEmpty() ? Value() : text(a.toString().left(len.toInt()));
        }
        if (n.op == u"SUBSTR") {
            const Value start = eval(*n.args[1], row);
            if (start.isEmpty()) return {};
            // SUBSTR is 1-based: start 1 is the first character, and a start of 0 or below is
            // clamped to the first character. SUBSTR("abcdef", 2, 3) gives "bcd".
            const qsizetype from = std::max<qsizetype>(0, start.toInt() - 1);
            if (n.args.size() == 3) {
                const Value len = eval(*n.args[2], row);
                return len.isEmpty() ? Value() : text(a.toString().mid(from, len.toInt()));
            }
            return text(a.toString().mid(from));
        }
        return {};
    }
    }
    return {};
}

// ---- SQL rendering ----

class SqlWriter
{
public:
    // Holds references to the column callback and the field list, so both must outlive the writer;
    // toSql keeps them alive for the call.
    SqlWriter(EngineKind kind, const std::function<QString(int)>& column, const QList<FieldDef>& fields)
        : m_kind(kind), m_column(column), m_fields(fields) {}

    QString write(const Node& n)
    {
        // The flag test is tried before any child is written, so its literal never enters params.
        if (n.kind == Kind::Cmp) {
            QString flag;
            if (flagTest(n, flag))
                return flag;
        }
        // Children are written first, left to right, so that their parameters bind in order.
        QStringList a;
        // Function arguments are written by function() instead, so each argument is written and
        // bound exactly once.
        if (n.kind != Kind::Func)
            for (const auto& child : n.args)
                a << write(*child);
        switch (n.kind) {
        // Null literals are written as NULL and bind nothing.
        case Kind::Literal: return param(n.value);
        case Kind::Field: return column(n.field);
        case Kind::Not: return QStringLiteral("(NOT %1)").arg(a[0]);
        case Kind::And: return QStringLiteral("(%1 AND %2)").arg(a[0], a[1]);
        case Kind::Or: return QStringLiteral("(%1 OR %2)").arg(a[0], a[1]);
        case Kind::IsNull: return QStringLiteral("(%1 IS NULL)").arg(a[0]);
        case Kind::IsNotNull: return QStringLiteral("(%1 IS NOT NULL)").arg(a[0]);
        case Kind::Cmp: return QStringLiteral("(%1 %2 %3)").arg(a[0], n.op, a[1]);
        case Kind::Neg: return QStringLiteral("(-%1)").arg(a[0]);
        case Kind::Arith: {
            if (n.type == Type::Text)
                return QStringLiteral("(%1 || %2)").arg(a[0], a[1]);
            if (n.type == Type::Date)
                return dateShift(n, a[0], a[1]);
            // For date minus date, the server subtracts dates to whole days, while SQLite goes
            // through julianday and truncates to an integer.
            if (n.args[0]->type == Type::Date && n.args[1]->type == Type::Date)
                return m_kind == EngineKind::Postgres
                           ? QStringLiteral("(%1 - %2)").arg(a[0], a[1])
                           : QStringLiteral("CAST(julianday(%1) - julianday(%2) AS INTEGER)").arg(a[0], a[1]);
            if (n.op == u"/" && !(integral(*n.args[0]) && integral(*n.args[1]))) {
                // Only whole numbers divide as whole numbers; SQLite keeps whole money amounts as
                // integers, so the division is made explicitly fractional there.
                if (m_kind == EngineKind::Sqlite)
                    return QStringLiteral("(CAST(%1 AS REAL) / %2)").arg(a[0], a[1]);
            }
            return QStringLiteral("(%1 %2 %3)").arg(a[0], n.op, a[1]);
        }
        case Kind::Func: return function(n);
        }
        return {};
    }

    // The values for the placeholders in writing order; toSql moves them out together with the
    // text.
    QList<Value> params;

private:
    // A logical column compared with a constant true or false, on the server, is written as the
    // column itself or its negation (the same three-valued result, a null stays null). With the
    // constant as a parameter the server would plan each execution afresh, as a parameter might
    // hold either value, instead of keeping one plan for the prepared statement.
    bool flagTest(const Node& n, QString& out)
    {
        // Only applies on the server, only for = and <>, with either operand order. Flag = FALSE
        // gives wantTrue false and so (NOT "Flag"), while Flag <> FALSE gives ("Flag").
        if (m_kind != EngineKind::Postgres || (n.op != u"=" && n.op != u"<>") || n.args.size() != 2)
            return false;
        const Node* field = n.args[0].get();
        const Node* constant = n.args[1].get();
        if (field->kind == Kind::Literal)
            std::swap(field, constant);
        if (field->kind != Kind::Field || m_fields[field->field].type != FieldType::Logical
            || constant->kind != Kind::Literal || !constant->value.isBool())
            return false;
        const bool wantTrue = constant->value.toBool() == (n.op == u"=");
        out = wantTrue ? QStringLiteral("(%1)").arg(column(field->field)) : QStringLiteral("(NOT %1)").arg(column(field->field));
        return true;
    }

    bool integral(const Node& n) const
    {
        // Whether a node is sure to be a whole number: integer literals, integer field types,
        // numeric functions, and negation or arithmetic built only from these. Money fields do not
        // count.
        switch (n.kind) {
        case Kind::Literal: return n.value.isInt();
        case Kind::Field: {
            const FieldType t = m_fields[n.field].type;
            return t == FieldType::Integer || t == FieldType::Short || t == FieldType::AutoInc;
        }
        case Kind::Neg: return integral(*n.args[0]);
        case Kind::Arith: return n.type == Type::Number && integral(*n.args[0]) && integral(*n.args[1]);
        case Kind::Func: return n.type == Type::Number;
        default: return false;
        }
    }

    // With no column callback, the field's own name is quoted.
    QString column(int i) { return m_column ? m_column(i) : quoteIdent(m_fields[i].name); }

    QString param(const Value& v)
    {
        // SQLite takes a bare ?, while on the server each placeholder carries a cast chosen from
        // the value's own type.
        if (v.isNull())
            return QStringLiteral("NULL");
        params.append(v);
        if (m_kind == EngineKind::Sqlite)
            return QStringLiteral("?");
        // The server cannot always infer a parameter's type from its place; say it.
        if (v.isBool()) return QStringLiteral("CAST(? AS BOOLEAN)");
        if (v.isInt()) return QStringLiteral("CAST(? AS INTEGER)");
        if (v.isNumeric()) return QStringLiteral("CAST(? AS NUMERIC)");
        if (v.isDate()) return QStringLiteral("CAST(? AS DATE)");
        if (v.isDateTime()) return QStringLiteral("CAST(? AS TIMESTAMP)");
        return QStringLiteral("CAST(? AS TEXT)");
    }

    QString dateShift(const Node& n, const QString& d, const QString& days)
    {
        const QString sign = n.op == u"+" ? QStringLiteral("+") : QStringLiteral("-");
        if (m_kind == EngineKind::Postgres)
            return QStringLiteral("(%1 %2 CAST(%3 AS INTEGER))").arg(d, sign, days);
        // On SQLite the day count becomes a modifier text. For op + and days 3, the call is
        // date(d, '+' || CAST(3 AS INTEGER) || ' days'), which is '+3 days'.
        return QStringLiteral("date(%1, %2 || CAST(%3 AS INTEGER) || ' days')").arg(d, QStringLiteral("'") + sign + u'\'', days);
    }

    QString function(const Node& n)
    {
        QStringList w;
        for (const auto& child : n.args)
            w << write(*child);
        const QString a = w[0];
        const bool pg = m_kind == EngineKind::Postgres;
        if (n.op == u"EMPTY") {
            // EMPTY in SQL matches eval: the argument's static type picks the zero value to
            // compare with, and other types only test for null.
            switch (n.args[0]->type) {
            case Type::Number: return QStringLiteral("(COALESCE(%1, 0) = 0)").arg(a);
            case Type::Bool: return QStringLiteral("(COALESCE(%1, FALSE) = FALSE)").arg(a);
            case Type::Text: return QStringLiteral("(COALESCE(%1, '') = '')").arg(a);
            default: return QStringLiteral("(%1 IS NULL)").arg(a);
            }
        }
        if (n.op == u"UPPER" || n.op == u"LOWER" || n.op == u"RTRIM" || n.op == u"LTRIM")
            return QStringLiteral("%1(%2)").arg(n.op, a);
        if (n.op == u"TRIM" || n.op == u"ALLTRIM")
            return QStringLiteral("TRIM(%1)").arg(a);
        if (n.op == u"DTOS")
            return pg ? QStringLiteral("to_char(%1, 'YYYYMMDD')").arg(a) : QStringLiteral("strftime('%Y%m%d', %1)").arg(a);
        if (n.op == u"YEAR" || n.op == u"MONTH" || n.op == u"DAY") {
            if (pg)
                return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(n.op, a);
            const char* f = n.op == u"YEAR" ? "%Y" : (n.op == u"MONTH" ? "%m" : "%d");
            return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QString::fromLatin1(f), a);
        }
        // LEFT(s, n) becomes SUBSTR(s, 1, n) on both engines.
        if (n.op == u"LEFT")
            return QStringLiteral("SUBSTR(%1, 1, %2)").arg(a, w[1]);
        if (n.op == u"SUBSTR") {
            if (n.args.size() == 3)
                return QStringLiteral("SUBSTR(%1, %2, %3)").arg(a, w[1], w[2]);
            return QStringLiteral("SUBSTR(%1, %2)").arg(a, w[1]);
        }
        return a;
    }

    EngineKind m_kind;
    const std::function<QString(int)>& m_column;
    const QList<FieldDef>& m_fields;
};

} // namespace

QString FilterExpression::normalize(const QString& text)
{
    // Quoted strings and bracketed names are copied untouched, so their contents are never
    // rewritten. An empty quoted string becomes the word null, and CTOD(null) then collapses to
    // null. For example, DOB = CTOD('') becomes DOB = CTOD(null), then DOB = null, which parses as
    // a null test.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            // An unterminated quote copies the rest unchanged, and the parser then reports it.
            if (end < 0) {
                out += text.mid(i);
                break;
            }
            if (end == i + 1)
                out += QStringLiteral("null");
            else
                out += text.mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = text.indexOf(u']', i + 1);
            if (end > 0) {
                out += text.mid(i, end - i + 1);
                i = end;
                continue;
            }
        }
        out += c;
    }
    static const QRegularExpression ctodNull(QStringLiteral("\\bCTOD\\s*\\(\\s*null\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    out.replace(ctodNull, QStringLiteral("null"));
    return out;
}

FilterExpression::FilterExpression(const QString& text, const QList<FieldDef>& fields, const Clock* clock)
    : FilterExpression(text, fields, {}, clock)
{
}

FilterExpression::FilterExpression(const QString& text, const QList<FieldDef>& fields, const QList<Value>& params,
                                   const Clock* clock)
    : m_text(normalize(text)), m_fields(fields)
{
    // An empty or blank text is rejected with the caller's text, not the normalized one, in the
    // message.
    if (m_text.trimmed().isEmpty())
        bad(text, QStringLiteral("the expression is empty"));
    // The parser lives only for this call. Parameter values are copied into literal nodes, so
    // params need not outlive the constructor.
    m_root = Parser(m_text, m_fields, params, clock).parse();
}

FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

FilterExpression::Sql FilterExpression::toSql(EngineKind kind, const std::function<QString(int)>& column) const
{
    // Each call renders afresh, so one expression can be written for either engine or with other
    // column names.
    SqlWriter w(kind, column, m_fields);
    Sql sql;
    sql.text = w.write(*m_root);
    sql.params = std::move(w.params);
    return sql;
}

Value FilterExpression::evaluate(const RowReader& row) const { return eval(*m_root, row); }

bool FilterExpression::matches(const RowReader& row) const
{
    const Value v = evalBool(*m_root, row);
    // Unknown counts as no match, so a row with a null in a compared field is left out.
    return !v.isNull() && v.toBool();
}
