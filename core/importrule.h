// The import options' start values, which the import-rule dialog's Default puts back.
#pragma once

#include "kxuilib/shell/import_rule.h"

extern QNR_QV_IMPORT_RULE DefaultImportRuleOption;
