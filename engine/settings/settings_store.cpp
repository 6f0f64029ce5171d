// The settings store on the main thread: values in memory, changes handed to the
// writer thread, the store's health for the screen, and the main store.
#include "engine/settings/settings_store.h"

#include <chrono>
#include <stdexcept>

#include "engine/log/log.h"
#include "engine/settings/settings_file.h"
#include "engine/settings/settings_writer.h"

namespace {

// Read by the signal watcher thread as well.
std::atomic<SettingsStore*> gMain{nullptr};

// Counts from the monotonic clock, so that setting the system time neither stretches nor cuts
// short the repair notice in Notice().
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SettingsStore::SettingsStore() {
    // With this room set aside, the vector does not reallocate while it holds at most
    // MaxSpareNodes nodes.
    _spareNodes.reserve(SettingsWriter::MaxSpareNodes);
}

// The strict way in: any failure becomes a SettingsError, even one marked `retry`, with which
// OpenOrInMemory would carry on.
std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec)
        throw SettingsError("settings: cannot create folder " + dataDir.string() + ": " +
                            ec.message());
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->_file = dataDir / FileName;
    SettingsFile::OpenError failure;
    auto connection = SettingsFile::Connection::Open(store->_file, store->_values, failure);
    if (!connection) throw SettingsError(failure.message);
    store->_writer = std::make_unique<SettingsWriter>(store->_file, std::move(connection),
                                                      store->_values, std::string(), RetryInterval);
    return store;
}

// No writer is made, so Health() reports NotKept, Flush() returns false and changes stay in
// `_pending`, one entry per key.
std::unique_ptr<SettingsStore> SettingsStore::InMemory(std::string reason) {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->_problem = std::move(reason);
    return store;
}

// A folder or file that cannot be used does not throw SettingsError here but picks the kind of
// store: with an open connection, with a writer that has none yet (`retry`), or in memory without
// a writer.
std::unique_ptr<SettingsStore> SettingsStore::OpenOrInMemory(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::path file = dataDir / FileName;
    SettingsFile::OpenError failure;
    if (ec) {
        failure.message =
            "settings: cannot create folder " + dataDir.string() + ": " + ec.message();
    } else {
        std::unique_ptr<SettingsStore> store(new SettingsStore());
        store->_file = file;
        auto connection = SettingsFile::Connection::Open(file, store->_values, failure);
        // A database locked by another program comes back with `retry` set and gets a writer; a
        // read-only one does not and falls through to the in-memory store below.
        if (connection || failure.retry) {
            // What can still be read is shown, so the player sees their progress
            // while the file is tried again.
            if (!connection) {
                store->_values = SettingsFile::ReadWhatCan(file);
                // From here until Poll() takes the opened file's values, MarkPending also records
                // each change in `_changedBeforeOpen`.
                store->_awaitingOpen = true;
                Log::Error(failure.message +
                           "; keeping progress in memory and trying the file again every " +
                           std::to_string(int(RetryInterval * 1000)) + " ms");
            }
            store->_writer = std::make_unique<SettingsWriter>(
                file, std::move(connection), store->_values, failure.message, RetryInterval);
            return store;
        }
    }
    auto store = InMemory(failure.message);
    store->_file = file;
    store->_values = SettingsFile::ReadWhatCan(file);
    Log::Error(failure.message + "; progress will not be kept in this run");
    return store;
}

SettingsStore::~SettingsStore() {
    // The last changes are handed over and waited for while the writer still exists; only then is
    // it destroyed.
    if (_writer) Flush();
    _writer.reset();
    if (gMain == this) gMain = nullptr;
}

SettingsHealth SettingsStore::Health() const {
    if (!_writer) return SettingsHealth::NotKept;
    SettingsWriter::State state = _writer->CurrentState();
    // Tested before `failed`, so a file that cannot be used at all is not reported as one still
    // being retried.
    if (state.unusable) return SettingsHealth::NotKept;
    return state.failed ? SettingsHealth::Unsaved : SettingsHealth::Saved;
}

std::string SettingsStore::Problem() const {
    if (!_writer) return _problem;
    return _writer->CurrentState().problem;
}

std::string SettingsStore::Notice() const {
    // Only Saved gets past this switch, and Health() gives Saved only when there is a writer, so
    // `_writer` can be used below without a null check.
    switch (Health()) {
        case SettingsHealth::Saved:
            break;
        case SettingsHealth::Unsaved:
            return "Progress could not be saved; trying again";
        case SettingsHealth::NotKept:
            return "Storage unusable: progress will not be kept";
    }
    // A file found damaged by a save is said once, for a few seconds.
    if (!_writer->CurrentState().repaired) return {};
    double now = SteadySeconds();
    // Zero means not shown yet: the time runs from the first call that sees the repair, not from
    // the repair itself, so a late first call still shows the notice in full.
    if (_repairSeenAt == 0) _repairSeenAt = now;
    if (now - _repairSeenAt < RepairNoticeSeconds)
        return "Settings file was damaged; progress saved anew";
    return {};
}

// Replaces `_values`, which no lock guards, so it must run on the thread that reads and sets
// values.
void SettingsStore::Poll() {
    if (!_awaitingOpen || !_writer || !_writer->HasOpened()) return;
    auto opened = _writer->TakeOpened();
    if (!opened) return;
    // The file's values, with every change made since the start on top: the
    // writer wrote the same changes over the same values.
    _values = std::move(*opened);
    // If the file holds 180 for a key that was set to 200 meanwhile, 200 stays; a key deleted
    // meanwhile, recorded as an empty optional, is removed again.
    for (auto& [key, value] : _changedBeforeOpen) {
        if (value)
            _values[key] = *value;
        else
            _values.erase(key);
    }
    _changedBeforeOpen.clear();
    _awaitingOpen = false;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    // The map compares with std::less<>, so the look-up needs no temporary std::string.
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it != _values.end())
        it->second = value;
    else
        _values.emplace(std::string(key), value);
    MarkPending(key, value);
}

// The map's nodes of written changes come back from the writer and are refilled,
// so that the change of a value made every few seconds (the coin balance) does not allocate.
void SettingsStore::MarkPending(std::string_view key, std::optional<int> value) {
    // Kept apart from `_pending` because changes still have to be laid over the file's values in
    // Poll() after they have been submitted.
    if (_awaitingOpen) _changedBeforeOpen[std::string(key)] = value;
    std::lock_guard lock(_pendingMutex);
    // Changes to one key merge: set to 5, then to 7, then deleted before a submit leaves one
    // entry, the deletion.
    auto it = _pending.find(key);
    if (it != _pending.end()) {
        it->second = value;
        return;
    }
    if (_spareNodes.empty() && _writer) _writer->TakeSpares(_spareNodes);
    if (_spareNodes.empty()) {
        _pending.emplace(std::string(key), value);
        return;
    }
    auto node = std::move(_spareNodes.back());
    _spareNodes.pop_back();
    // Assigning reuses the key string's capacity where it suffices. The insert below cannot meet
    // an equal key, since the look-up above found none under the same lock.
    node.key().assign(key);
    node.mapped() = value;
    _pending.insert(std::move(node));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    MarkPending(key, std::nullopt);
}

// Needs a writer, which both callers check. With nothing pending it returns the latest ticket, so
// Flush() still waits for an earlier background submit: after ticket 4, new changes get 5, no
// changes give 4 again.
uint64_t SettingsStore::Submit(bool now) {
    // Held from reading the last ticket to storing the new one, so two threads cannot hand out the
    // same number.
    std::lock_guard lock(_pendingMutex);
    if (_pending.empty()) return _submitted.load(std::memory_order_acquire);
    uint64_t ticket = _submitted.load(std::memory_order_acquire) + 1;
    _writer->Submit(_pending, ticket, now, _spareNodes);
    _submitted.store(ticket, std::memory_order_release);
    return ticket;
}

bool SettingsStore::Flush() {
    if (!_writer) return false;
    return _writer->WaitSaved(Submit(true));
}

uint64_t SettingsStore::FlushInBackground() {
    if (!_writer) return LastTicket();
    return Submit(false);
}

// Tickets rise by one, so a saved ticket covers those before it: once 7 is saved, 5 is too. Ticket
// 0 counts as saved even without a writer.
bool SettingsStore::IsSaved(uint64_t ticket) const {
    return ticket == 0 || (_writer && _writer->Saved() >= ticket);
}

bool SettingsStore::HasPendingChanges() const {
    {
        // Covers changes not yet submitted; the ticket check after this block covers those
        // submitted but not yet saved.
        std::lock_guard lock(_pendingMutex);
        if (!_pending.empty()) return true;
    }
    return !IsSaved(LastTicket());
}

bool SettingsStore::FlushMain() {
    // Loaded once, so that the null test and the call use the same pointer even if another thread
    // changes `gMain`. Having no main store counts as success.
    SettingsStore* store = gMain;
    return !store || store->Flush();
}

void SettingsStore::FlushMainInBackground() {
    if (SettingsStore* store = gMain) store->FlushInBackground();
}

// Throws when no main store is set; code that may run before SetMain can ask HasMain() first.
SettingsStore& SettingsStore::Main() {
    if (!gMain) throw std::logic_error("settings: no main settings store has been set");
    return *gMain;
}

bool SettingsStore::HasMain() {
    return gMain != nullptr;
}

// Takes no ownership: the caller keeps the store alive, and its destructor clears the pointer if
// it is still the main one.
void SettingsStore::SetMain(SettingsStore* store) {
    gMain = store;
}
