/*
 * Remembers the failed sectors of the track the head is on and tells when a retry needs a seek
 * first.
 */
#include "engine/seek_retries.h"

namespace sx::engine {

void SeekRetries::HeadOn(int track) {
  for (auto it = stayed_.begin(); it != stayed_.end();)
    it = it->second != track ? stayed_.erase(it) : std::next(it);
}

void SeekRetries::ReadFailed(int sector, int track) {
  HeadOn(track);
  stayed_[sector] = track;
}

bool SeekRetries::Due(int sector, int failedReads) const {
  // every_ > 0 is tested first because % 0 is undefined; K 3 gives 3, 6, 9.
  return every_ > 0 && failedReads > 0 && failedReads % every_ == 0 && stayed_.count(sector) != 0;
}

void SeekRetries::MovedAwayAndBack(int sector) {
  stayed_.erase(sector);
}

}  // namespace sx::engine
