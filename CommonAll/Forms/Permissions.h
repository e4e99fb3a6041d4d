#pragma once

#include <QList>
#include <QString>
#include <array>

class Connection;

// Item numbers 0 to 325 index the permission vector.
inline constexpr int PermissionSlots = 326;
using PermissionVector = std::array<bool, PermissionSlots>;

// Everything allowed: security off, and the start of every vector.
PermissionVector allAllowed();

// One row of the default permission table: the levels 1 up to `lowestLevel` may use the process.
struct PermissionDefault {
    int item = 0;
    QString window;
    QString process;
    int lowestLevel = 1;

    bool allows(int level) const { return level >= 1 && level <= lowestLevel; }
};

// The permission table (KVPER) and its defaults.
class Permissions
{
public:
    // Rows grouped by window, in item-number order. Item numbers without a row stay allowed.
    static const QList<PermissionDefault>& defaults();
    static const PermissionDefault* defaultFor(int item);

    // Brings KVPER in line with the defaults, in one transaction: missing rows are added, rows whose
    // window or process text was changed get the default texts back with their flags kept (with
    // `reset`, the default flags too), and rows whose item number is not in the defaults, or that
    // repeat an item number, are deleted.
    static void ensureDefaults(Connection& c, bool reset);

    // Every slot allowed, then each KVPER row's flag for `level` in its item's slot. Level 0 (no
    // users: security off) leaves everything allowed. Rows outside 0..325 are ignored.
    static PermissionVector loadVector(Connection& c, int level);

    // The number of rows KVPER holds.
    static int rowCount(Connection& c);
};
