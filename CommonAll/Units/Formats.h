#pragma once

#include "Currency.h"

#include <QString>
#include <QStringView>

// Number pictures as the program shows amounts.
//
// A picture is built from '0' (a digit that is always shown), '#' (a digit shown only when
// significant), '.' (the decimal point, left out when no decimal follows), ',' (anywhere in the
// picture: group the whole part by thousands) and literal text, plain or quoted with ' or ".
// Up to three sections separated by ';' serve positive, negative and zero values; without a
// negative section a negative value gets a leading '-' ("-$1,234.50"). "%.Nf" gives N fixed
// decimals with no grouping.
//
// Values are rounded half away from zero at the shown number of decimals. This is display
// rounding only; amounts are brought to cents by roundMoney().
QString formatNumber(QStringView picture, Currency value);
// A floating value is first taken to 15 significant digits, so a stored 1.005 shows as "1.01".
QString formatNumber(QStringView picture, double value);
