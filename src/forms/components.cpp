#include <algorithm>
#include <exception>
#include <utility>

#include "forms/backend.h"
#include "forms/events.h"
#include "forms/forms.h"

namespace forms {

TComponent::TComponent(TComponent* owner, String name) : owner_(owner), name_(std::move(name)) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  // Each owned component takes itself off the list as it goes.
  while (!components_.empty()) delete components_.back();
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : components_) {
    if (component->Name() == name) return component;
    if (TComponent* found = component->FindComponent(name)) return found;
  }
  return nullptr;
}

void Dispatch(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& error) {
    Application()->HandleException(error.what());
  } catch (...) {
    Application()->HandleException("Unknown error");
  }
}

namespace {
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void MessageBeep() {
  if (BeepHook()) {
    BeepHook()();
  } else {
    backend::Beep();
  }
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

}  // namespace forms
