/*
 * Plays timer ticks and typed answers to the panel input and writes down what the input asks the
 * host to do. The clock moves from one due timer to the next, so a callback reads the time of its
 * own tick. Host calls become text lines in one shared list, which keeps their order across all
 * kinds of call.
 */
#include "support/panel_fake_platform.h"

#include "render/views.h"

namespace sx::testing {

// With the clock at 0 and a 40 ms timer just started, Advance(100) ticks at 40 and 80 and leaves
// the clock at 100. Intervals must be above zero: Fire would otherwise set the same due time again
// and the loop would not end.
void PanelFakePlatform::Advance(std::int64_t ms) {
  const std::int64_t end = now_ + ms;
  while (std::optional<int> next = timers_.EarliestDue(end)) {
    // Set before the tick, since StartTimer counts a new interval from now_.
    now_ = timers_.Find(*next)->due;
    timers_.Fire(*next, now_);  // may stop or restart its own timer
  }
  now_ = end;
}

std::optional<std::string> PanelFakePlatform::InputText(const std::string& prompt,
                                                        const std::string& title,
                                                        const std::string& initial) {
  prompts_.push_back({prompt, title, initial});
  // An empty queue and a queued nullopt look alike to the caller; the prompt is recorded either
  // way.
  if (answers_.empty()) return std::nullopt;
  std::optional<std::string> answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void PanelFakeHost::DrawPanelButton(render::Bevel look, render::ItemFamily family, int item) {
  calls.push_back("button " + std::to_string(ToNumber(look)) + " " +
                  std::to_string(ToNumber(family)) + " " + std::to_string(item));
}

void PanelFakeHost::DrawOptionPanel(engine::Mode mode) {
  calls.push_back("options " + std::to_string(ToNumber(mode)));
}

void PanelFakeHost::ShowCloseButton(bool lit) {
  calls.push_back(std::string("close ") + (lit ? "lit" : "normal"));
}

void PanelFakeHost::ShowDiskButton(bool lit) {
  calls.push_back(std::string("disk ") + (lit ? "lit" : "normal"));
}

void PanelFakeHost::ShowViewButton(render::View view, bool lit) {
  calls.push_back("view " + std::to_string(ToNumber(view)) + (lit ? " lit" : " normal"));
}

void PanelFakeHost::DrawTransferCells(int track, int head, int sector,
                                      engine::SectorTestCode code) {
  calls.push_back("cells " + std::to_string(track) + " " + std::to_string(head) + " " +
                  std::to_string(sector) + " " + std::to_string(ToDigit(code)));
}

void PanelFakeHost::SelectMode(engine::Mode mode) {
  calls.push_back("select " + std::to_string(ToNumber(mode)));
  // Runs after the line is added, so calls made by the hook are listed later.
  if (onSelectMode) onSelectMode(mode);
}

void PanelFakeHost::SetGoPressed(bool pressed) {
  calls.push_back(std::string("go ") + (pressed ? "pressed" : "released"));
}

void PanelFakeHost::EditAction(engine::EditRequest request) {
  calls.push_back("edit " + std::to_string(ToNumber(request)));
}

// The prefix "select" also finds "selector"; a trailing space keeps them apart.
std::vector<std::string> PanelFakeHost::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

Point PanelRig::Panel(int x, int y) const {
  return {x, y + render::BarTop(state.CurrentView)};
}

}  // namespace sx::testing
