// The writer thread of the settings store: takes changes from the main thread,
// commits them, reads them back, and retries what failed every half second.
#include "engine/settings/settings_writer.h"

#include <chrono>
#include <utility>

#include "engine/log/log.h"

namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The nodes of `from` go into `into` where `into` has no newer value for their
// key; the rest are kept as spares (up to the cap) or freed.
void MergeBack(SettingsFile::Changes& from, SettingsFile::Changes& into,
               SettingsWriter::Spares& spares) {
    while (!from.empty()) {
        // Extracting moves the node without copying or allocating. With volume=3 in `from` and
        // volume=5 already in `into`, the 5 stays and the node holding 3 becomes a spare.
        auto node = from.extract(from.begin());
        if (into.find(node.key()) == into.end())
            into.insert(std::move(node));
        else if (spares.size() < SettingsWriter::MaxSpareNodes)
            spares.push_back(std::move(node));
    }
}

}  // namespace

SettingsWriter::SettingsWriter(std::filesystem::path file,
                               std::unique_ptr<SettingsFile::Connection> connection,
                               SettingsFile::Values values, std::string problem,
                               double retrySeconds)
    : _file(std::move(file)),
      _connection(std::move(connection)),
      _mirror(std::move(values)),
      _retrySeconds(retrySeconds) {
    // Reserved up to the cap, so adding a spare under the lock never reallocates.
    _spares.reserve(MaxSpareNodes);
    // A null connection starts in the failed state, with the first retry a full interval away
    // unless a caller asks for an attempt at once.
    if (!_connection) {
        _state.failed = true;
        _state.problem = std::move(problem);
        _loggedFailure = true;  // the store said so when the open failed
        _retryAt = SteadySeconds() + _retrySeconds;
    }
    // Started last, because Loop reads the fields set above as soon as it runs.
    _thread = std::thread([this] { Loop(); });
}

SettingsWriter::~SettingsWriter() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        // Cuts short a wait for the next retry, so the final attempt starts at once. Loop clears
        // the flag when it takes the attempt, and a failure then ends the thread rather than
        // retrying.
        _now = true;
    }
    _wake.notify_all();
    _thread.join();
}

void SettingsWriter::Submit(Changes& changes, uint64_t ticket, bool now, Spares& spares) {
    {
        std::lock_guard lock(_mutex);
        while (!changes.empty()) {
            auto node = changes.extract(changes.begin());
            auto it = _toWrite.find(node.key());
            if (it == _toWrite.end()) {
                _toWrite.insert(std::move(node));
                continue;
            }
            // The key is already waiting: the newer value replaces the older in place, and only
            // the last one is committed.
            it->second = node.mapped();
            if (_spares.size() < MaxSpareNodes) _spares.push_back(std::move(node));
        }
        // Tickets only move forward, even if two callers arrive out of order.
        if (ticket > _submitted) _submitted = ticket;
        if (now) _now = true;
        while (!_spares.empty() && spares.size() < MaxSpareNodes) {
            spares.push_back(std::move(_spares.back()));
            _spares.pop_back();
        }
    }
    _wake.notify_one();
}

void SettingsWriter::TakeSpares(Spares& spares) {
    std::lock_guard lock(_mutex);
    while (!_spares.empty() && spares.size() < MaxSpareNodes) {
        spares.push_back(std::move(_spares.back()));
        _spares.pop_back();
    }
}

bool SettingsWriter::WaitSaved(uint64_t ticket) {
    std::unique_lock lock(_mutex);
    if (Saved() >= ticket) return true;
    if (_state.unusable) return false;
    uint64_t before = _attempts;
    _now = true;
    _wake.notify_one();
    // The attempt count rules out a failure from before this call, and the ticket rules out a
    // batch taken too early: when waiting for 5 while an attempt at 4 runs, only the next one
    // counts. The ticket must already have been submitted with its changes, since an idle thread
    // ends no attempt.
    _done.wait(lock, [&] {
        return Saved() >= ticket || _state.unusable || (_attempts > before && _attempted >= ticket);
    });
    return Saved() >= ticket;
}

SettingsWriter::State SettingsWriter::CurrentState() const {
    std::lock_guard lock(_mutex);
    return _state;
}

std::optional<SettingsFile::Values> SettingsWriter::TakeOpened() {
    std::lock_guard lock(_mutex);
    _openedReady.store(false, std::memory_order_release);
    // Exchange leaves the optional empty, where a plain move would leave it engaged, so a second
    // call returns nothing.
    return std::exchange(_opened, std::nullopt);
}

// Called with the lock held and before Loop stores the new error, so _state.problem is still the
// previous one.
void SettingsWriter::NoteFailure(const std::string& error, size_t changes) {
    // Retries repeat the same failure: the log gets it once, and again when it changes.
    if (_loggedFailure && error == _state.problem) return;
    Log::Error("settings: " + _file.string() + ": cannot write " + std::to_string(changes) +
               " change(s): " + error + "; keeping them in memory and trying again");
    _loggedFailure = true;
}

void SettingsWriter::Loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        // A file not yet open counts as work even with nothing to write, so the thread keeps
        // trying to open it.
        bool work = !_state.unusable && (!_toWrite.empty() || !_connection);
        // The last attempt when stopping is the one the stop asked for.
        if (_stop && !(work && _now)) break;
        if (!work) {
            _wake.wait(lock);
            continue;
        }
        double wait = _retryAt - SteadySeconds();
        // A Submit that is not urgent may wake the thread with 0.3 s left; it goes round, finds
        // the time not yet reached and sleeps for the rest.
        if (!_now && wait > 0) {
            _wake.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }
        _now = false;
        // Ticket and batch are taken under one lock, so they match: changes that arrive during the
        // attempt as ticket 8 stay in _toWrite while 7 is reported saved.
        uint64_t ticket = _submitted;
        Changes batch;
        batch.swap(_toWrite);
        _busy = true;
        lock.unlock();
        std::string error;
        bool saved = Attempt(batch, error);
        lock.lock();
        _busy = false;
        ++_attempts;
        _attempted = ticket;
        if (saved) {
            if (ticket > Saved()) _saved.store(ticket, std::memory_order_release);
            if (_state.failed && _loggedFailure && !_state.problem.empty())
                Log::Info("settings: " + _file.string() +
                          ": the changes that waited are saved now");
            _state.failed = false;
            _state.problem.clear();
            _loggedFailure = false;
            // The written nodes carry the next changes of the same keys.
            while (!batch.empty()) {
                auto node = batch.extract(batch.begin());
                if (_spares.size() < MaxSpareNodes) _spares.push_back(std::move(node));
            }
        } else {
            size_t count = batch.size() + _toWrite.size();
            MergeBack(batch, _toWrite, _spares);
            if (!_state.unusable) NoteFailure(error, count);
            _state.failed = true;
            _state.problem = error;
            _retryAt = SteadySeconds() + _retrySeconds;
        }
        _done.notify_all();
    }
}

// Runs on the writer thread without the lock held.
bool SettingsWriter::Attempt(Changes& batch, std::string& error) {
    // Takes the lock itself, so Attempt must not hold it when calling. Where a retry may help,
    // only the error is passed back and Loop schedules the next try.
    auto giveUp = [&](const SettingsFile::OpenError& failure) {
        error = failure.message;
        if (!failure.retry) {
            std::lock_guard lock(_mutex);
            _state.unusable = true;
            Log::Error(failure.message + "; progress will not be kept in this run");
        }
        return false;
    };
    if (!_connection) {
        SettingsFile::Values loaded;
        SettingsFile::OpenError failure;
        _connection = SettingsFile::Connection::Open(_file, loaded, failure);
        if (!_connection) return giveUp(failure);
        Log::Info("settings: " + _file.string() +
                  " can be opened now; the changes kept in memory go into it");
        // Copied first, because `loaded` is then moved out for the main thread to collect.
        _mirror = loaded;
        std::lock_guard lock(_mutex);
        _opened = std::move(loaded);
        _openedReady.store(true, std::memory_order_release);
    }
    if (batch.empty()) return true;
    SettingsFile::WriteResult result = _connection->Write(batch, error);
    if (result == SettingsFile::WriteResult::Failed) return false;
    // A batch that failed has already returned, so the mirror takes in only committed changes; an
    // empty value marks a deleted key.
    for (auto& [key, value] : batch) {
        auto it = _mirror.find(key);
        if (!value) {
            if (it != _mirror.end()) _mirror.erase(it);
        } else if (it != _mirror.end()) {
            it->second = *value;
        } else {
            _mirror.emplace(key, *value);
        }
    }
    if (result == SettingsFile::WriteResult::Saved) return true;
    // Committed, yet not what a scan of the table finds: the file is damaged where
    // the checks at open could not see, and a fresh one takes everything we hold.
    SettingsFile::OpenError failure;
    // The mirror already includes this batch, so the fresh file gets it without another Write.
    _connection = SettingsFile::Connection::Replace(
        std::move(_connection), _mirror, "a saved value did not read back: " + error, failure);
    if (!_connection) return giveUp(failure);
    std::lock_guard lock(_mutex);
    _state.repaired = true;
    return true;
}
