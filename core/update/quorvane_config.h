// QuorvaneConfig: the update-client record of the tool suite (an
// ST_NRQueryConfig). The program sets its name before CNRQuery::Init; the
// server, update files, statistics addresses and the maker's key are settings
// under HKCU\Software\Nortaven\Quorvane\Update, empty unless set.
#pragma once

#include "core/update/nrquery.h"

extern ST_NRQueryConfig QuorvaneConfig;

// Reads the address settings into the record (kept for the process's life).
void LoadQuorvaneConfigSettings();
