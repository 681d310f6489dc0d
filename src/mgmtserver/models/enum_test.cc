/*
 * Checks that each enum value list in models stays empty until models::Init runs, and that
 * afterwards each holds exactly the expected texts in order; it then checks the TextEnum wrapper
 * built on those lists. kLists pairs each list name with a JSON array literal of its values, and
 * ListNamed maps the same names to the live list objects. The first test joins the two by name and
 * compares them element by element. A global test environment samples the lists before any test
 * runs, because every test calls Init itself and would otherwise hide a list filled too early. The
 * other tests pin the sizes of lists that nearly repeat one another, the failure record Validate
 * builds for a value outside its list, and the independence of the copy Pointer returns.
 */
#include "mgmtserver/models/enum_lists.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "mgmtserver/models/enum_types.h"

namespace {

// Copies a list's elements into a vector of std::string so that EXPECT_EQ can compare two lists,
// length and order included, and print both sides on a mismatch. It needs only begin and end on
// EnumList, and elements that convert to std::string.
std::vector<std::string> Texts(models::EnumList list) { return {list.begin(), list.end()}; }

// One expected list: the name under which ListNamed finds the live list, and the values that list
// must hold after Init. The values are kept as JSON text so each row stays on a single line.
struct ListCase {
  // Compared as a whole text with the names in ListNamed, so a row whose name is misspelled, or
  // absent there, gets nullptr and fails its own assertion rather than being skipped.
  const char* name;
  // Parsed at test time by nlohmann::json. A malformed literal throws from parse, which gtest
  // reports as a failure of the test. A literal holding anything other than strings fails the
  // conversion to a vector of strings in the same way.
  const char* literal;  // the API's JSON array of the list's values
};

// Every list with its values, in build order.
const ListCase kLists[] = {
      {"advancedNFSOptionsTypeAuthTypePropEnum", R"(["Sys","None"])"},
      {"authRoleMapTypeRolePropEnum", R"(["SkarnelAdmin"])"},
      {"bandwidthCapWindowScheduleDaysOfTheWeekItemsEnum", R"(["SUN","MON","TUE","WED","THU","FRI","SAT"])"},
      {"contextEntryTypeContextKeyTypePropEnum", R"(["string","stringList","numeric","numericList","boolean","booleanList","ip","ipList","binary","binaryList","date","dateList"])"},
      {"conversionPlanSummaryTypeSourceHypervisorPropEnum", R"(["kvm","esx"])"},
      {"conversionPlanSummaryTypeTargetHypervisorPropEnum", R"(["kvm","esx"])"},
      {"durnakSplitPolicyStatusTypePolicyModePropEnum", R"(["Save","Monitor","Enforce"])"},
      {"durnakSplitPolicyStatusTypeStateStringPropEnum", R"(["SpMigrationStateUninitialized","SpMigrationStateFailed","SpMigrationStateInProgress","SpMigrationStateDiscarded","SpMigrationStateCompleted"])"},
      {"durnakSplitPolicyStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"genericVmCustomPropertiesTypePowerStatePropEnum", R"(["PoweredOn","PoweredOff"])"},
      {"guestCredentialsTypeGuestPrepModePropEnum", R"(["manual","auto"])"},
      {"guestOperationsInputTypeGuestPrepModePropEnum", R"(["manual","auto"])"},
      {"iamProviderTypeTypePropEnum", R"(["Yemvar"])"},
      {"iamProviderRegisterRequestTypeTypePropEnum", R"(["Yemvar"])"},
      {"intraYemvarRuleTypeTrafficFlowPropEnum", R"(["Allow","Deny"])"},
      {"iterationTypeEnum", R"(["IterationTypeUnknown","IterationTypeBase","IterationTypeManual","IterationTypeAutomatic","IterationTypeCutover"])"},
      {"migrationPlanFilterTypeEntityTypePropEnum", R"(["VM","Files","SecurityPolicy","Conversion"])"},
      {"migrationPlanReportSummaryTypeStateStringPropEnum", R"(["MigrationPlanStateUninitialized","MigrationPlanStateValidation","MigrationPlanStateScheduled","MigrationPlanStatePreparation","MigrationPlanStateInProgress","MigrationPlanStatePaused","MigrationPlanStateCancelled","MigrationPlanStateCompleted","MigrationPlanStateFailed","MigrationPlanStateValidationFailed","MigrationPlanStateCancelling","MigrationPlanStateDeleting","MigrationPlanStateDeletionFailed","MigrationPlanStateCreateShare","MigrationPlanStateSavedAsDraft","MigrationPlanStatePauseInProgress","MigrationPlanStateStageValidation","MigrationPlanStateStageValidationFailed","MigrationPlanStateFederationInProgress","MigrationPlanStateFederationCompleted","MigrationPlanStateFederationFailed"])"},
      {"migrationPlanReportSummaryTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"migrationPlanStateEnum", R"(["MigrationPlanStateUninitialized","MigrationPlanStateValidation","MigrationPlanStateScheduled","MigrationPlanStatePreparation","MigrationPlanStateInProgress","MigrationPlanStatePaused","MigrationPlanStateCancelled","MigrationPlanStateCompleted","MigrationPlanStateFailed","MigrationPlanStateValidationFailed","MigrationPlanStateCancelling","MigrationPlanStateDeleting","MigrationPlanStateDeletionFailed","MigrationPlanStateCreateShare","MigrationPlanStateSavedAsDraft","MigrationPlanStatePauseInProgress","MigrationPlanStateStageValidation","MigrationPlanStateStageValidationFailed","MigrationPlanStateFederationInProgress","MigrationPlanStateFederationCompleted","MigrationPlanStateFederationFailed"])"},
      {"migrationPlanStatusTypeStateStringPropEnum", R"(["MigrationPlanStateUninitialized","MigrationPlanStateValidation","MigrationPlanStateScheduled","MigrationPlanStatePreparation","MigrationPlanStateInProgress","MigrationPlanStatePaused","MigrationPlanStateCancelled","MigrationPlanStateCompleted","MigrationPlanStateFailed","MigrationPlanStateValidationFailed","MigrationPlanStateCancelling","MigrationPlanStateDeleting","MigrationPlanStateDeletionFailed","MigrationPlanStateCreateShare","MigrationPlanStateSavedAsDraft","MigrationPlanStatePauseInProgress","MigrationPlanStateStageValidation","MigrationPlanStateStageValidationFailed","MigrationPlanStateFederationInProgress","MigrationPlanStateFederationCompleted","MigrationPlanStateFederationFailed"])"},
      {"migrationPlanStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"migrationPlanSummaryTypeStateStringPropEnum", R"(["MigrationPlanStateUninitialized","MigrationPlanStateValidation","MigrationPlanStateScheduled","MigrationPlanStatePreparation","MigrationPlanStateInProgress","MigrationPlanStatePaused","MigrationPlanStateCancelled","MigrationPlanStateCompleted","MigrationPlanStateFailed","MigrationPlanStateValidationFailed","MigrationPlanStateCancelling","MigrationPlanStateDeleting","MigrationPlanStateDeletionFailed","MigrationPlanStateCreateShare","MigrationPlanStateSavedAsDraft","MigrationPlanStatePauseInProgress","MigrationPlanStateStageValidation","MigrationPlanStateStageValidationFailed","MigrationPlanStateFederationInProgress","MigrationPlanStateFederationCompleted","MigrationPlanStateFederationFailed"])"},
      {"migrationPlanSummaryTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"nFSPropertiesTypeSquashTypePropEnum", R"(["ROOT_SQUASH","ALL_SQUASH","NONE"])"},
      {"nicConfigModeEnum", R"(["retain","dhcp","custom"])"},
      {"nodeConversionStateEnum", R"(["ConversionNodeStateUninitialized","ConversionNodeStateInProgress","ConversionNodeStateFailed","ConversionNodeStateCompleted","ConversionNodeStateRollbackInProgress","ConversionNodeStateRollbackCompleted","ConversionNodeStateRollbackFailed","ConversionNodeStateAborting","ConversionNodeStateAbortCompleted"])"},
      {"nodeConversionStatusTypeStateStringPropEnum", R"(["ConversionNodeStateUninitialized","ConversionNodeStateInProgress","ConversionNodeStateFailed","ConversionNodeStateCompleted","ConversionNodeStateRollbackInProgress","ConversionNodeStateRollbackCompleted","ConversionNodeStateRollbackFailed","ConversionNodeStateAborting","ConversionNodeStateAbortCompleted"])"},
      {"nodeConversionStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"nodeVmOrderStageTypeSourceHypervisorPropEnum", R"(["kvm","esx"])"},
      {"nodeVmOrderStageTypeStageTypePropEnum", R"(["ConvertNode","ConvertVMs"])"},
      {"nodeVmOrderStageTypeTargetHypervisorPropEnum", R"(["kvm","esx"])"},
      {"yemvarSecurityPolicyTypePolicyModePropEnum", R"(["Save","Monitor","Enforce"])"},
      {"planWorkloadTypeTypePropEnum", R"(["VM","Share","SecurityPolicy","Conversion"])"},
      {"planLevelNicConfigModeEnum", R"(["retain","dhcp"])"},
      {"populatedVmTypeGuestPrepModePropEnum", R"(["manual","auto"])"},
      {"populatedVmTypeVMPriorityPropEnum", R"(["High","Medium","Low"])"},
      {"providersFilterTypeEntityTypePropEnum", R"(["VM","Files","SecurityPolicy","Conversion"])"},
      {"runbookVariableTypeDataTypePropEnum", R"(["BASE","LIST","SINGLE_SELECT_LIST"])"},
      {"runbookVariableTypeValueTypePropEnum", R"(["STRING","INT","DATE","TIME","DATE_TIME","MULTILINE_STRING"])"},
      {"runbookVariableOptionsTypeTypePropEnum", R"(["PREDEFINED","EXEC","HTTP"])"},
      {"scanDataTypeScanningStatusPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"searchFilterTypeShowVMSPropEnum", R"(["all","ineligiblevms","eligiblevms"])"},
      {"securityPolicyEntityTypeEntitySubTypePropEnum", R"(["Category","Address Group","Raw IpAddress"])"},
      {"securityPolicyEntityTypeEntityTypePropEnum", R"(["VM","Network Address"])"},
      {"securityPolicyRuleTypeBoundDirectionPropEnum", R"(["In","Out"])"},
      {"selectivePopulateToSplitFppTspRequestTypeSplitMethodPropEnum", R"(["ByRulesCount","BySecuredEntity"])"},
      {"serviceEntryTypeResourceTypePropEnum", R"(["L4PortSetServiceEntryType","ICMPTypeServiceEntryType"])"},
      {"servicesStateAndActionResponseServiceGroupsItems0ActionItemsEnum", R"(["START","STOP","RESTART"])"},
      {"servicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnum", R"(["RUNNING","STOPPED","STARTING","STOPPING","RESTARTING","PARTIAL","FAILURE"])"},
      {"servicesStateAndActionResponseServicesItems0ActionItemsEnum", R"(["START","STOP","RESTART"])"},
      {"servicesStateAndActionResponseServicesItems0TypeStatePropEnum", R"(["RUNNING","STOPPED","STARTING","STOPPING","RESTARTING","FAILURE"])"},
      {"servicesStateChangeRequestServiceGroupsItems0TypeActionPropEnum", R"(["START","STOP","RESTART"])"},
      {"servicesStateChangeRequestServicesItems0TypeActionPropEnum", R"(["START","STOP","RESTART"])"},
      {"shareMigrationCustomizationConfigTypeMigrationModePropEnum", R"(["Sync","Mirror"])"},
      {"showVmSEnum", R"(["all","ineligiblevms","eligiblevms"])"},
      {"sortColumnEnum", R"(["VMName","Cluster","Datacenter","OS","HostName","PowerState","VCPU","Memory","Storage","ShareName","SharePath","sequence_number"])"},
      {"spStatusTypeStateStringPropEnum", R"(["SpMigrationStateUninitialized","SpMigrationStateFailed","SpMigrationStateInProgress","SpMigrationStateDiscarded","SpMigrationStateCompleted"])"},
      {"spStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"splMessageTypeTypePropEnum", R"(["INFO","WARN","ERROR"])"},
      {"splitPolicyInfoTypeMethodPropEnum", R"(["ByRulesCount","BySecuredEntity"])"},
      {"stageActionRequestSpecTypeActionPropEnum", R"(["retry","rollback","continue"])"},
      {"stageConversionStateEnum", R"(["ConversionStageStateUninitialized","ConversionStageStateInProgress","ConversionStageStateRollbackInProgress","ConversionStageStateFailed","ConversionStageStateCompleted","ConversionStageStateAborting","ConversionStageStateAbortCompleted","ConversionStageStateRollbackFailed"])"},
      {"stageConversionStatusTypeStateStringPropEnum", R"(["ConversionStageStateUninitialized","ConversionStageStateInProgress","ConversionStageStateRollbackInProgress","ConversionStageStateFailed","ConversionStageStateCompleted","ConversionStageStateAborting","ConversionStageStateAbortCompleted","ConversionStageStateRollbackFailed"])"},
      {"stageConversionStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"targetShareConfigTypeProtocolTypePropEnum", R"(["NFS","SMB"])"},
      {"targetShareConfigTypeShareTypePropEnum", R"(["HOMES","GENERAL","DISTRIBUTED","STANDARD"])"},
      {"taskStatusEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"updateNodeVmOrderStageSpecTypeStageTypePropEnum", R"(["ConvertNode","ConvertVMs"])"},
      {"uploadedVDDKLibStatusTypeParamKeyPropEnum", R"(["VDDK1","VDDK2"])"},
      {"virtualMachineTypeGuestPrepModePropEnum", R"(["manual","auto","offline"])"},
      {"virtualMachineTypeVMPriorityPropEnum", R"(["High","Medium","Low"])"},
      {"vmTypeGuestPrepModePropEnum", R"(["manual","auto"])"},
      {"vmTypeVMPriorityPropEnum", R"(["High","Medium","Low"])"},
      {"vmConversionStateEnum", R"(["ConversionVMStateUninitialized","ConversionVMStateInProgress","ConversionVMStateFailed","ConversionVMStateCompleted","ConversionVMStateRollbackInProgress","ConversionVMStateRollbackCompleted","ConversionVMStateRollbackFailed","ConversionVMStateIgnoring","ConversionVMStateIgnored","ConversionVMStateAborting","ConversionVMStateAbortCompleted"])"},
      {"vmConversionStatusTypeStateStringPropEnum", R"(["ConversionVMStateUninitialized","ConversionVMStateInProgress","ConversionVMStateFailed","ConversionVMStateCompleted","ConversionVMStateRollbackInProgress","ConversionVMStateRollbackCompleted","ConversionVMStateRollbackFailed","ConversionVMStateIgnoring","ConversionVMStateIgnored","ConversionVMStateAborting","ConversionVMStateAbortCompleted"])"},
      {"vmConversionStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"vmCustomPropertiesTypeInfoTypeTypePropEnum", R"(["GenericVmCustomProperties"])"},
      {"vmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnum", R"(["GenericVmCustomProperties","MimicGenericVmCustomProperties"])"},
      {"vmCustomizeTypeEnum", R"(["replicate","static"])"},
      {"vmStateEnum", R"(["VMMigrationStateUninitialized","VMMigrationStateScheduled","VMMigrationStateSourcePreparation","VMMigrationStateTargetPreparation","VMMigrationStateDataSeeding","VMMigrationStateReadyToCutover","VMMigrationStateCutoverLastSync","VMMigrationStateCutoverTargetVMConfiguration","VMMigrationStatePaused","VMMigrationStateSourceCutover","VMMigrationStateTargetCutover","VMMigrationStateSourceCleanup","VMMigrationStateTargetCleanup","VMMigrationStateCancelled","VMMigrationStateCompleted","VMMigrationStateFailed","VMMigrationStateCutoverInProgress","VMMigrationStateDiscarded","VMMigrationStateCancelling","VMMigrationStateInProgress","VMMigrationStateTestLastSync","VMMigrationStateSourceTest","VMMigrationStateTargetTest","VMMigrationStateTested","VMMigrationStateTargetTestCleanup","VMMigrationStateUndoTestInProgress","VMMigrationStateCleanupFailed","VMMigrationStatePostMigrationOperations","VMMigrationStatePostMigrationOperationsFailed"])"},
      {"vmStatusTypeStateStringPropEnum", R"(["VMMigrationStateUninitialized","VMMigrationStateScheduled","VMMigrationStateSourcePreparation","VMMigrationStateTargetPreparation","VMMigrationStateDataSeeding","VMMigrationStateReadyToCutover","VMMigrationStateCutoverLastSync","VMMigrationStateCutoverTargetVMConfiguration","VMMigrationStatePaused","VMMigrationStateSourceCutover","VMMigrationStateTargetCutover","VMMigrationStateSourceCleanup","VMMigrationStateTargetCleanup","VMMigrationStateCancelled","VMMigrationStateCompleted","VMMigrationStateFailed","VMMigrationStateCutoverInProgress","VMMigrationStateDiscarded","VMMigrationStateCancelling","VMMigrationStateInProgress","VMMigrationStateTestLastSync","VMMigrationStateSourceTest","VMMigrationStateTargetTest","VMMigrationStateTested","VMMigrationStateTargetTestCleanup","VMMigrationStateUndoTestInProgress","VMMigrationStateCleanupFailed","VMMigrationStatePostMigrationOperations","VMMigrationStatePostMigrationOperationsFailed"])"},
      {"vmStatusTypeStatusStringPropEnum", R"(["StatusUnknown","StatusInProgress","StatusFailed","StatusCompleted","StatusCancelled","StatusPaused","StatusCancelling","StatusQueued","StatusCompletedWithErrors"])"},
      {"workloadActionSpecTypeActionPropEnum", R"(["cutover","test","retest","undotest","retry","discard","abort","suspend","resume","sync","pause","cancelCurrentIteration","cancel","complete","retryFailedFiles","cancelScanning","retryWithoutScanning"])"},
      {"workloadBatchActionSpecTypeActionPropEnum", R"(["cutover","test","retest","undotest","retry","discard","abort","suspend","resume","sync","complete"])"},
      {"workloadCustomPropertiesTypeTypePropEnum", R"(["VmCustomPropertiesInfo"])"},
      {"workloadCustomPropertiesReqTypeTypePropEnum", R"(["VmCustomPropertiesInfo"])"},
};

// The lists by name, in the same order; filled only at start-up.
const models::EnumList* ListNamed(std::string_view name) {
  // Built once, on the first call, as a function-local static. The L macro turns each name into
  // both its text, by stringizing, and the address of the models variable of that name, so a row
  // cannot pair a name with the wrong list; a name with no such variable fails to compile. The
  // table stores addresses, not contents, so building it before Init is harmless: each lookup sees
  // the list as it is at that moment.
  static const std::pair<std::string_view, const models::EnumList*> lists[] = {
#define L(n) {#n, &models::n}
      L(advancedNFSOptionsTypeAuthTypePropEnum),
      L(authRoleMapTypeRolePropEnum),
      L(bandwidthCapWindowScheduleDaysOfTheWeekItemsEnum),
      L(contextEntryTypeContextKeyTypePropEnum),
      L(conversionPlanSummaryTypeSourceHypervisorPropEnum),
      L(conversionPlanSummaryTypeTargetHypervisorPropEnum),
      L(durnakSplitPolicyStatusTypePolicyModePropEnum),
      L(durnakSplitPolicyStatusTypeStateStringPropEnum),
      L(durnakSplitPolicyStatusTypeStatusStringPropEnum),
      L(genericVmCustomPropertiesTypePowerStatePropEnum),
      L(guestCredentialsTypeGuestPrepModePropEnum),
      L(guestOperationsInputTypeGuestPrepModePropEnum),
      L(iamProviderTypeTypePropEnum),
      L(iamProviderRegisterRequestTypeTypePropEnum),
      L(intraYemvarRuleTypeTrafficFlowPropEnum),
      L(iterationTypeEnum),
      L(migrationPlanFilterTypeEntityTypePropEnum),
      L(migrationPlanReportSummaryTypeStateStringPropEnum),
      L(migrationPlanReportSummaryTypeStatusStringPropEnum),
      L(migrationPlanStateEnum),
      L(migrationPlanStatusTypeStateStringPropEnum),
      L(migrationPlanStatusTypeStatusStringPropEnum),
      L(migrationPlanSummaryTypeStateStringPropEnum),
      L(migrationPlanSummaryTypeStatusStringPropEnum),
      L(nFSPropertiesTypeSquashTypePropEnum),
      L(nicConfigModeEnum),
      L(nodeConversionStateEnum),
      L(nodeConversionStatusTypeStateStringPropEnum),
      L(nodeConversionStatusTypeStatusStringPropEnum),
      L(nodeVmOrderStageTypeSourceHypervisorPropEnum),
      L(nodeVmOrderStageTypeStageTypePropEnum),
      L(nodeVmOrderStageTypeTargetHypervisorPropEnum),
      L(yemvarSecurityPolicyTypePolicyModePropEnum),
      L(planWorkloadTypeTypePropEnum),
      L(planLevelNicConfigModeEnum),
      L(populatedVmTypeGuestPrepModePropEnum),
      L(populatedVmTypeVMPriorityPropEnum),
      L(providersFilterTypeEntityTypePropEnum),
      L(runbookVariableTypeDataTypePropEnum),
      L(runbookVariableTypeValueTypePropEnum),
      L(runbookVariableOptionsTypeTypePropEnum),
      L(scanDataTypeScanningStatusPropEnum),
      L(searchFilterTypeShowVMSPropEnum),
      L(securityPolicyEntityTypeEntitySubTypePropEnum),
      L(securityPolicyEntityTypeEntityTypePropEnum),
      L(securityPolicyRuleTypeBoundDirectionPropEnum),
      L(selectivePopulateToSplitFppTspRequestTypeSplitMethodPropEnum),
      L(serviceEntryTypeResourceTypePropEnum),
      L(servicesStateAndActionResponseServiceGroupsItems0ActionItemsEnum),
      L(servicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnum),
      L(servicesStateAndActionResponseServicesItems0ActionItemsEnum),
      L(servicesStateAndActionResponseServicesItems0TypeStatePropEnum),
      L(servicesStateChangeRequestServiceGroupsItems0TypeActionPropEnum),
      L(servicesStateChangeRequestServicesItems0TypeActionPropEnum),
      L(shareMigrationCustomizationConfigTypeMigrationModePropEnum),
      L(showVmSEnum),
      L(sortColumnEnum),
      L(spStatusTypeStateStringPropEnum),
      L(spStatusTypeStatusStringPropEnum),
      L(splMessageTypeTypePropEnum),
      L(splitPolicyInfoTypeMethodPropEnum),
      L(stageActionRequestSpecTypeActionPropEnum),
      L(stageConversionStateEnum),
      L(stageConversionStatusTypeStateStringPropEnum),
      L(stageConversionStatusTypeStatusStringPropEnum),
      L(targetShareConfigTypeProtocolTypePropEnum),
      L(targetShareConfigTypeShareTypePropEnum),
      L(taskStatusEnum),
      L(updateNodeVmOrderStageSpecTypeStageTypePropEnum),
      L(uploadedVDDKLibStatusTypeParamKeyPropEnum),
      L(virtualMachineTypeGuestPrepModePropEnum),
      L(virtualMachineTypeVMPriorityPropEnum),
      L(vmTypeGuestPrepModePropEnum),
      L(vmTypeVMPriorityPropEnum),
      L(vmConversionStateEnum),
      L(vmConversionStatusTypeStateStringPropEnum),
      L(vmConversionStatusTypeStatusStringPropEnum),
      L(vmCustomPropertiesTypeInfoTypeTypePropEnum),
      L(vmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnum),
      L(vmCustomizeTypeEnum),
      L(vmStateEnum),
      L(vmStatusTypeStateStringPropEnum),
      L(vmStatusTypeStatusStringPropEnum),
      L(workloadActionSpecTypeActionPropEnum),
      L(workloadBatchActionSpecTypeActionPropEnum),
      L(workloadCustomPropertiesTypeTypePropEnum),
      L(workloadCustomPropertiesReqTypeTypePropEnum),
#undef L
  };
  // A linear scan over the table; the first equal name wins, so a name listed twice would always
  // resolve to its first entry.
  for (const auto& [n, list] : lists) {
    if (n == name) return list;
  }
  // An unknown name gives nullptr, which the first test turns into a failed ASSERT_NE under the
  // name shown by SCOPED_TRACE.
  return nullptr;
}

// The lists as the program's tests found them, before the first test: the
// tests share one process, and any of them may run start-up first.
bool g_lists_empty_before_tests = false;

// Runs before the tests, so it sees the lists as static initialization left them, before any test
// has had the chance to call models::Init.
class ListsBeforeTests : public testing::Environment {
 public:
  // Called by gtest before the first test runs, so the flag is set before any test reads it.
  void SetUp() override {
    // Samples nicConfigModeEnum and the last list in kLists order. Both must be empty, so a list
    // filled during static initialization, before Init, makes the first test fail.
    g_lists_empty_before_tests =
        models::nicConfigModeEnum.empty() && models::workloadCustomPropertiesReqTypeTypePropEnum.empty();
  }
};
// Registration happens during static initialization of this file, before the tests run, and gtest
// takes ownership of the environment passed in. The pointer is kept only so the call has somewhere
// to go, hence [[maybe_unused]].
[[maybe_unused]] const testing::Environment* const kListsBeforeTests =
    testing::AddGlobalTestEnvironment(new ListsBeforeTests);

// The order of steps matters: the empty check must read the flag recorded before Init, and the
// lookups must follow Init so that the lists they return are filled.
TEST(EnumLists, EmptyUntilStartUpThenEveryListHoldsItsValues) {
  // Reads the value recorded by ListsBeforeTests rather than the lists themselves, since an
  // earlier test in the same process may already have called Init.
  EXPECT_TRUE(g_lists_empty_before_tests);
  // Each test calls Init itself because any one of them can run first or alone. When several run
  // in one process, Init is called more than once. The exact sizes checked in each test then
  // require that a repeated call leaves every list with its values only once, rather than
  // appending them again.
  models::Init();
  // Pins the row count, so adding a row to kLists without updating this number, or the reverse,
  // fails before any row is compared. The table in ListNamed is not counted here.
  ASSERT_EQ(std::size(kLists), 87u);
  // A row whose list is missing stops the whole test at ASSERT_NE, leaving the rows after it
  // unchecked.
  for (const auto& c : kLists) {
    // Adds the list name to every failure message raised in this iteration, since the assertions
    // themselves show only the values.
    SCOPED_TRACE(c.name);
    const models::EnumList* list = ListNamed(c.name);
    ASSERT_NE(list, nullptr);
    // Vector equality compares the length, the order and each text exactly, so a reordered,
    // missing, extra or differently cased value fails. For example, nicConfigModeEnum must read
    // retain, dhcp, custom in that order.
    EXPECT_EQ(Texts(*list), nlohmann::json::parse(c.literal).get<std::vector<std::string>>());
  }
}

// Guards lists that are easy to confuse with a neighbour. The comparison against kLists would
// still pass if a row and its list were both changed the same way; these fixed sizes and texts do
// not depend on that table.
TEST(EnumLists, NearNeighboursDiffer) {
  models::Init();
  // 29 values, with the first and the last checked, so a value dropped or added at either end of
  // the long VM state list is caught even if kLists is edited to match.
  EXPECT_EQ(models::vmStateEnum.size(), 29u);
  EXPECT_EQ(models::vmStateEnum.front(), "VMMigrationStateUninitialized");
  EXPECT_EQ(models::vmStateEnum.back(), "VMMigrationStatePostMigrationOperationsFailed");
  // The service group state list has seven values and the per-service list six. The extra value is
  // PARTIAL, which appears only in the group list.
  EXPECT_EQ(models::servicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnum.size(), 7u);
  EXPECT_EQ(models::servicesStateAndActionResponseServicesItems0TypeStatePropEnum.size(), 6u);
  // The single-workload action list has 17 values and the batch list 11. The batch list lacks
  // pause, cancelCurrentIteration, cancel, retryFailedFiles, cancelScanning and
  // retryWithoutScanning.
  EXPECT_EQ(models::workloadActionSpecTypeActionPropEnum.size(), 17u);
  EXPECT_EQ(models::workloadBatchActionSpecTypeActionPropEnum.size(), 11u);
  // The virtual machine list is the only guest prep mode list with offline; the four other such
  // lists checked below must hold manual and auto alone.
  EXPECT_EQ(Texts(models::virtualMachineTypeGuestPrepModePropEnum),
            (std::vector<std::string>{"manual", "auto", "offline"}));
  for (auto list : {models::guestCredentialsTypeGuestPrepModePropEnum,
                    models::guestOperationsInputTypeGuestPrepModePropEnum, models::populatedVmTypeGuestPrepModePropEnum,
                    models::vmTypeGuestPrepModePropEnum}) {
    // Exact equality, so an offline value appearing in any of these four lists, or a change of
    // order, fails here.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"manual", "auto"}));
  }
}

// The TextEnum aliases compare against the live lists, so Init must run first for the valid values
// here to pass.
TEST(EnumTypes, ValidateAgainstTheirList) {
  models::Init();
  // TextEnum::Validate ignores its Formats argument, so a default-constructed one suffices.
  models::Formats formats;
  // A result that converts to false means no failure. The three values come from three lists,
  // including sequence_number from sortColumnEnum and a value from the middle of vmStateEnum.
  EXPECT_FALSE(models::NicConfigMode("custom").Validate(formats));
  EXPECT_FALSE(models::SortColumn("sequence_number").Validate(formats));
  EXPECT_FALSE(models::VMState("VMMigrationStateTested").Validate(formats));
  // Matching is exact. Custom and DHCP differ only in case, "custom " has a trailing space, and
  // the empty text is rejected too. static is valid in vmCustomizeTypeEnum but not here, so a
  // value from another list does not pass.
  for (const char* bad : {"Custom", "custom ", "", "static", "DHCP"}) {
    SCOPED_TRACE(bad);
    auto failure = models::NicConfigMode(bad).Validate(formats);
    // ASSERT, because the checks after it dereference the result, which would be empty if the
    // value had been accepted.
    ASSERT_TRUE(failure);
    // A single, non-composite failure with code 606.
    EXPECT_FALSE(failure->composite);
    EXPECT_EQ(failure->Code, 606);
    // Empty because TextEnum::Validate passes an empty name to EnumCheck.
    EXPECT_EQ(failure->Name, "");
    // In is the body location TextEnum passes, Value echoes the rejected text unchanged, and
    // Values lists the allowed texts in list order.
    EXPECT_EQ(failure->In, "body");
    EXPECT_EQ(failure->Value, bad);
    EXPECT_EQ(failure->Values, (std::vector<std::string>{"retain", "dhcp", "custom"}));
    // Error() starts with a space because Name is empty, and it joins the allowed values with
    // single spaces inside brackets. The expected string pins both the empty name and that format.
    EXPECT_EQ(failure->Error(), " in body should be one of [retain dhcp custom]");
  }
  // ShowVMS checks against showVmSEnum, whose values are all lower case, so All fails just as
  // Custom does above.
  auto show = models::ShowVMS("All").Validate(formats);
  ASSERT_TRUE(show);
  EXPECT_EQ(show->Error(), " in body should be one of [all ineligiblevms eligiblevms]");
  // ContextValidate reports no failure even for x, which Validate would reject; only Validate
  // consults the list.
  EXPECT_FALSE(models::NicConfigMode("x").ContextValidate(models::Context{}, formats));
}

// Pointer yields the form that optional fields hold, and the test requires it to own its own copy
// of the text.
TEST(EnumTypes, PointerIsASeparateCopy) {
  const models::NicConfigMode mode("dhcp");
  auto copy = mode.Pointer();
  ASSERT_TRUE(copy);
  // Changing the copy must leave the original at dhcp, so code that edits an optional field built
  // from Pointer cannot change the value it was built from.
  copy->Value = "custom";
  EXPECT_EQ(mode.Value, "dhcp");
}

}  // namespace
