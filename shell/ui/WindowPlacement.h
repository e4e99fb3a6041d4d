#pragma once

#include <QString>

class QHeaderView;
class QWidget;
class Settings;

// Where windows and grid columns were left, kept per workstation: a window's position and size
// under "Window Defaults\<window class>", a grid's columns under "Grid Defaults\<window>\<grid>".
namespace WindowPlacement {

// Puts the window where it was saved, when that is still on a screen.
void restore(QWidget* window, Settings& settings, const QString& windowClass);
void save(const QWidget* window, Settings& settings, const QString& windowClass);
// Both for the life of the window: restored when it is first shown, saved whenever it is hidden.
void keep(QWidget* window, Settings& settings, const QString& windowClass);
// A top-level window made no larger than its screen's free area (less room for the frame) and moved
// wholly onto it, so that its buttons can be reached on a small screen or at a large scale.
void fitOnScreen(QWidget* window);

// Column widths and order of a grid: "Column Count", "Column <n> Width", "Column <n> Position".
void restoreGrid(QHeaderView* header, Settings& settings, const QString& window, const QString& grid);
void saveGrid(const QHeaderView* header, Settings& settings, const QString& window, const QString& grid);

} // namespace WindowPlacement
