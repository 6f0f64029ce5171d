#include "engine/app/engine_services.h"

#include "engine/core/main_thread_queue.h"
#include "engine/os/quit_signal.h"
#include "engine/settings/settings_store.h"

void MainThreadQueueService::BeforeUpdate() {
    MainThreadQueue::Drain();
}

void SettingsService::EndOfFrame() {
    if (SettingsStore::HasMain()) SettingsStore::Main().Poll();
}

void QuitSignalService::EndOfFrame() {
    if (!QuitSignal::Requested()) return;
    _engine.quitRequested = true;
    QuitSignal::TakeUp();
}
