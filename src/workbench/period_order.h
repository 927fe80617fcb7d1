#pragma once

// The period order belongs to the charts; the workbench orders its stored periods by it.
#include "charts/period_order.h"

namespace brivano::workbench {

using charts::PeriodSortKey;
using charts::period_sort_key;
using charts::period_sort_key_for_mode;
using charts::sort_periods;
using core::SPREAD_PERIOD_MARKER;
using core::SpreadPeriod;
using core::split_spread_period;

}  // namespace brivano::workbench
