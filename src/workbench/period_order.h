#pragma once

// The period order belongs to the charts; the workbench orders its stored periods by it.
#include "charts/period_order.h"

namespace brivano::workbench {

using charts::period_sort_key;
using charts::period_sort_key_for_mode;
using charts::PeriodSortKey;
using charts::sort_periods;
using core::split_spread_period;
using core::SPREAD_PERIOD_MARKER;
using core::SpreadPeriod;

}  // namespace brivano::workbench
