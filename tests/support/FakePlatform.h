/*
 * FakePlatform is both the FormsPlatform that its own FormRegistry calls back into and the holder
 * of a test's settings. run dispatches a handler on the instance that the registry ensures for the
 * raising form. createInstance throws, returns null or counts a creation according to uncreatable,
 * createsNothing and creations. show and hide both go through apply, which uses the status a test
 * chose for that form and method, and reported errors collect in reports.
 */
#pragma once

// A forms platform without widgets: it records what the registry and the handlers
// ask of it and returns the statuses a test chooses.

#include "program/Program.h"
#include "shell/FormRegistry.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace controls {

class FakeInstance final : public FormInstance {
public:
    using FormInstance::FormInstance;
    bool shown = false;
};

class FakePlatform final : public FormsPlatform {
public:
    FormRegistry registry{*this, program.forms};

    std::map<FormId, int> creations;
    std::map<std::pair<FormId, Method>, Status> statuses; // Absent means success, 0.
    std::vector<FormId> uncreatable;                      // Creating these raises an error.
    bool createsNothing = false; // Creation returns no instance and says nothing.
    std::vector<std::string> reports;

    // False also when the registry has no instance of the form.
    bool shown(FormId form) const {
        const FormInstance* instance = registry.instance(form);
        return instance && static_cast<const FakeInstance*>(instance)->shown;
    }

    // ensureInstance may create the raising form's instance, which then counts in creations.
    void run(Handler handler, FormId raisedOn) {
        dispatch(handler, registry, registry.ensureInstance(raisedOn));
    }

    std::unique_ptr<FormInstance> createInstance(const FormClass& formClass) override {
        // uncreatable is checked before createsNothing, so a listed form throws even when
        // createsNothing is set.
        for (FormId form : uncreatable)
            if (form == formClass.id)
                throw std::runtime_error("out of window resources");
        if (createsNothing)
            return nullptr;
        ++creations[formClass.id];
        return std::make_unique<FakeInstance>(formClass);
    }

    Status show(FormInstance& instance, std::optional<Modality> modal,
                std::optional<const FormInstance*> owner) override {
        if (modal || owner)
            throw std::logic_error(
                "Show was given an argument value instead of the omitted marker");
        return apply(instance, Method::Show, true);
    }

    Status hide(FormInstance& instance) override { return apply(instance, Method::Hide, false); }

protected:
    void reportError(std::string_view message) noexcept override { reports.emplace_back(message); }

private:
    Status apply(FormInstance& instance, Method method, bool shownAfter) {
        const auto status = statuses.find({instance.formClass().id, method});
        // A negative status returns at once and leaves shown as it was; zero or positive applies
        // the change and is returned, so 1 for Show sets shown and gives 1.
        if (status != statuses.end() && status->second < 0)
            return status->second;
        static_cast<FakeInstance&>(instance).shown = shownAfter;
        return status == statuses.end() ? 0 : status->second;
    }
};

} // namespace controls
