// Progress lines held until their settings change is saved.
#include "app/progress_report.h"

#include <cstdio>
#include <ostream>

#include "engine/settings/settings_store.h"

ProgressReport::ProgressReport(std::ostream& out) : _out(out) {
    _ring.resize(8);
}

bool ProgressReport::Ready(const Held& held) const {
    if (!held.store || held.store->IsSaved(held.ticket)) return true;
    // A store in memory never saves: its run said so at the start.
    return held.store->Health() == SettingsHealth::NotKept;
}

template <typename Saved>
void ProgressReport::PrintWhile(Saved saved) {
    bool printed = false;
    while (_count > 0 && saved(_ring[_first])) {
        _out << _ring[_first].text << '\n';
        _first = (_first + 1) % _ring.size();
        --_count;
        printed = true;
    }
    if (printed) _out.flush();
}

void ProgressReport::Line(std::string_view line, SettingsStore* store) {
    std::lock_guard lock(_mutex);
    if (_count == _ring.size()) {
        // Full: the ring grows, the held lines kept in their order.
        std::vector<Held> bigger(_ring.size() * 2);
        for (size_t i = 0; i < _count; ++i)
            bigger[i] = std::move(_ring[(_first + i) % _ring.size()]);
        _ring = std::move(bigger);
        _first = 0;
    }
    Held& slot = _ring[(_first + _count) % _ring.size()];
    slot.store = store;
    slot.ticket = store ? store->LastTicket() : 0;
    slot.text.assign(line);
    ++_count;
    PrintWhile([this](const Held& h) { return Ready(h); });
}

void ProgressReport::PrintSaved() {
    std::lock_guard lock(_mutex);
    if (_count == 0) return;
    PrintWhile([this](const Held& h) { return Ready(h); });
}

void ProgressReport::PrintAll() {
    std::lock_guard lock(_mutex);
    // Saved or not: the run's exit status says when progress could not be kept. Each
    // store is waited for once, however many lines wait for it.
    SettingsStore* waited = nullptr;
    PrintWhile([&waited](const Held& h) {
        if (h.store && h.store != waited && !h.store->IsSaved(h.ticket)) {
            h.store->Flush();
            waited = h.store;
        }
        return true;
    });
}

void ProgressReport::SetSummary(std::string_view line, int status) {
    std::lock_guard lock(_mutex);
    _summary.assign(line);
    _status = status;
}

int ProgressReport::EndFromSignal(SettingsStore* store) {
    bool saved = !store || store->Flush();
    std::lock_guard lock(_mutex);
    PrintWhile([](const Held&) { return true; });
    _out << _summary << '\n';
    _out.flush();
    int status = _status;
    if (!saved && (status == 0 || status == 1)) {
        std::fprintf(stderr, "tarvo: progress could not be saved: %s\n", store->Problem().c_str());
        status = 4;
    }
    return status;
}
