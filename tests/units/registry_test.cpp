// The registry, the bindings and the six handlers on a platform without widgets.

#include "Commands.h"
#include "FakePlatform.h"
#include "shell/RuntimeError.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

// Used to find each required item inside a report string without fixing the report's wording.
bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Showing the start form creates only Form1. Every secondary slot stays null, and creations counts
// exactly one creation.
TEST(Registry, StartFillsOnlyTheStartFormsSlot) {
    FakePlatform platform;
    platform.registry.show(startForm);

    EXPECT_TRUE(platform.shown(FormId::Form1));
    for (FormId form : secondaryForms)
        EXPECT_EQ(platform.registry.instance(form), nullptr);
    EXPECT_EQ(platform.creations, (std::map<FormId, int>{{FormId::Form1, 1}}));
}

TEST(Registry, MenuCommandFillsItsOwnSlotOnce) {
    for (const Command& command : commands) {
        if (command.method != Method::Show)
            continue;
        SCOPED_TRACE(command.name);
        FakePlatform platform;
        platform.registry.show(startForm);

        // The handler runs as if raised on Form1. Failures land in platform.reports, which must
        // stay empty here.
        platform.run(command.handler, FormId::Form1);
        FormInstance* first = platform.registry.instance(command.target);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(platform.shown(command.target));

        // Shown again while shown, then again after a hide: always the same instance.
        platform.run(command.handler, FormId::Form1);
        // A hide keeps the slot's instance, so the next show must reuse it and creations stays at
        // 1.
        platform.registry.hide(command.target);
        platform.run(command.handler, FormId::Form1);
        EXPECT_EQ(platform.registry.instance(command.target), first);
        EXPECT_TRUE(platform.shown(command.target));
        EXPECT_EQ(platform.creations[command.target], 1);

        // Only the target's and Form1's slots may be filled; each other slot must still be null.
        for (FormId other : allForms) {
            if (other != command.target && other != FormId::Form1) {
                EXPECT_EQ(platform.registry.instance(other), nullptr);
            }
        }
        EXPECT_TRUE(platform.reports.empty());
    }
}

// Each hide command's target is shown first. The handler, raised on the form that owns the button,
// hides it without releasing or recreating the instance.
TEST(Registry, PushButtonHidesItsOwnForm) {
    for (const Command& command : commands) {
        if (command.method != Method::Hide)
            continue;
        SCOPED_TRACE(command.name);
        FakePlatform platform;
        platform.registry.show(startForm);
        platform.registry.show(command.target);
        FormInstance* instance = platform.registry.instance(command.target);

        platform.run(command.handler, command.raisedOn);
        EXPECT_FALSE(platform.shown(command.target));
        EXPECT_TRUE(platform.shown(FormId::Form1));
        EXPECT_EQ(platform.registry.instance(command.target), instance);
        EXPECT_EQ(platform.creations[command.target], 1);
    }
}

// For each command and each status row, the injected status decides success. A negative status
// must raise a RuntimeError that carries that status, the target's instance, its interface id and
// the method, and it must leave visibility unchanged. Zero or a positive status must show or hide
// as the method says.
TEST(Registry, StatusDecidesSuccess) {
    for (const Command& command : commands) {
        for (const auto& [status, number] : statusRows) {
            SCOPED_TRACE(std::string(command.name) + ", status " + number);

            // Form1 and a bystander window are shown; a hide needs its target shown first.
            FakePlatform platform;
            // The bystander is check unless check is the target, in which case it is quest, so it
            // never equals the target.
            const FormId bystander =
                command.target == FormId::check ? FormId::quest : FormId::check;
            platform.registry.show(startForm);
            platform.registry.show(bystander);
            // Without this, a hide would start from a hidden target and shownBefore could not tell
            // a failure from a success.
            if (command.method == Method::Hide)
                platform.registry.show(command.target);
            const bool shownBefore = platform.shown(command.target);
            // The status is keyed by target and method, so only this command's call fails.
            platform.statuses[{command.target, command.method}] = status;

            bool raised = false;
            try {
                // The handler is called directly rather than through run, so the RuntimeError
                // reaches this catch instead of becoming a report.
                command.handler(platform.registry,
                                platform.registry.ensureInstance(command.raisedOn));
            } catch (const RuntimeError& error) {
                raised = true;
                EXPECT_EQ(error.status(), status);
                EXPECT_EQ(&error.instance(), platform.registry.instance(command.target));
                EXPECT_EQ(error.interfaceId(),
                          platform.registry.formClass(command.target).interfaceId);
                EXPECT_EQ(error.method(), command.method);
            }
            EXPECT_EQ(raised, status < 0);
            const bool shownAfterSuccess = command.method == Method::Show;
            EXPECT_EQ(platform.shown(command.target), status < 0 ? shownBefore : shownAfterSuccess);

            // The dispatch reports the same failure once, naming all four items.
            platform.run(command.handler, command.raisedOn);
            if (status >= 0) {
                EXPECT_TRUE(platform.reports.empty());
            } else {
                ASSERT_EQ(platform.reports.size(), 1u);
                const std::string& report = platform.reports.front();
                const FormClass& target = platform.registry.formClass(command.target);
                EXPECT_TRUE(contains(report, number)) << report;
                EXPECT_TRUE(contains(report, toString(target.interfaceId))) << report;
                EXPECT_TRUE(contains(report, target.name())) << report;
                EXPECT_TRUE(contains(report, nameOf(command.method))) << report;
            }

            // Nothing else changed: Form1 and the bystander stay shown, and no form
            // was created twice.
            EXPECT_TRUE(platform.shown(FormId::Form1));
            EXPECT_TRUE(platform.shown(bystander));
            for (FormId form : allForms)
                EXPECT_LE(platform.creations[form], 1);

            // Once the fault is gone, the same command works.
            platform.statuses.clear();
            platform.run(command.handler, command.raisedOn);
            EXPECT_EQ(platform.shown(command.target), shownAfterSuccess);
            // A success adds no report, so the count stays at what the failing run left: 1 for a
            // negative status, 0 otherwise.
            EXPECT_EQ(platform.reports.size(), std::size_t(status < 0 ? 1 : 0));
        }
    }
}

// A creation failure is reported as "out of window resources" and leaves the slot null. A later
// run, once creation is possible, creates and shows foo and adds no second report.
TEST(Registry, FailedCreationLeavesTheSlotEmpty) {
    FakePlatform platform;
    platform.registry.show(startForm);
    platform.registry.show(FormId::check);
    platform.uncreatable = {FormId::foo};

    platform.run(commandShowing(FormId::foo).handler, FormId::Form1);
    EXPECT_EQ(platform.reports, std::vector<std::string>{"out of window resources"});
    EXPECT_EQ(platform.registry.instance(FormId::foo), nullptr);
    EXPECT_TRUE(platform.shown(FormId::Form1));
    EXPECT_TRUE(platform.shown(FormId::check));

    platform.uncreatable.clear();
    platform.run(commandShowing(FormId::foo).handler, FormId::Form1);
    EXPECT_TRUE(platform.shown(FormId::foo));
    EXPECT_EQ(platform.reports.size(), 1u);
}

// A platform that returns no instance without failing is still reported, naming the form, and the
// slot stays null.
TEST(Registry, APlatformThatCreatesNothingIsReported) {
    FakePlatform platform;
    platform.registry.show(startForm);
    platform.createsNothing = true;

    platform.run(commandShowing(FormId::quest).handler, FormId::Form1);
    ASSERT_EQ(platform.reports.size(), 1u);
    EXPECT_TRUE(contains(platform.reports.front(), "created no instance of form quest"))
        << platform.reports.front();
    EXPECT_EQ(platform.registry.instance(FormId::quest), nullptr);
}

// A binding must name its own form's control: check's Command1 is not foo's. It must not repeat,
// must not put a menu-item source on Form1, and must not use an index past foo's last control, as
// the row's name states.
TEST(Bindings, MustBelongToTheirForm) {
    EXPECT_TRUE(bindingsFit(fooDescription, fooBindings));
    // foo's binding names foo's Command1, which is not check's Command1.
    EXPECT_FALSE(bindingsFit(checkDescription, fooBindings));
    const EventBinding twice[] = {fooBindings[0], fooBindings[0]};
    EXPECT_FALSE(bindingsFit(fooDescription, twice));
    const EventBinding onATitle[] = {
        {{EventSource::Kind::MenuItem, 0, "Form1"}, Event::Click, fooBindings[0].handler}};
    EXPECT_FALSE(bindingsFit(form1Description, onATitle));
    const EventBinding pastTheLastControl[] = {
        {{EventSource::Kind::Control, 3, "foo"}, Event::Click, fooBindings[0].handler}};
    EXPECT_FALSE(bindingsFit(fooDescription, pastTheLastControl));
}
