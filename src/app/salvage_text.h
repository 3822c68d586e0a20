#pragma once
// What an image holds for each unreadable sector a report names: the salvaged bytes of its
// failed reads or zeros, in the report's bad sectors and its notes ("sector 700: salvaged from
// 5 reads, CRC not confirmed"; where any is salvaged, one line names the sectors holding zeros).
#include <cstdint>
#include <map>
#include <span>

#include "app/batch_report.h"

namespace sx::batch {

// `image` is the whole disk from sector 1; `salvagedReads` the reads each sector this run
// salvaged comes from. An unreadable sector with bytes other than zeros that the run did not
// salvage holds bytes an earlier run salvaged (their reads not known).
void AddImageBytes(Report& report, std::span<const std::uint8_t> image,
                   const std::map<int, int>& salvagedReads);

}  // namespace sx::batch
