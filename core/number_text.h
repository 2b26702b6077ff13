#pragma once
// Locale-free number texts: always a point, never grouping, whatever the C
// library's locale (Qt sets it from the environment at start-up).
#include <QString>

// printf "%.<decimals>f" of `value`, rounded to nearest; "nan"/"inf" as printf gives them.
QString fixedNumberText(double value, int decimals);
// printf "%lld" of `value`.
QString integerText(long long value);
