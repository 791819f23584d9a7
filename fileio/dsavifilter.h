// dsavifilter.h - the AVI file filter over raw DirectShow graphs (internal).
#pragma once
#include "basefilter.h"

namespace yqfileio {

CYqFileFilter* createDsAviFilter();

}  // namespace yqfileio
