#pragma once

#include <QString>

// The terms-of-use page shown until the first scan.
QString terms_html();
