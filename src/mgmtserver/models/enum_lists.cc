/*
 * Fills the models namespace's global enum lists, each holding the allowed string values of one
 * enumerated field or property, from constant string tables. The tables are compile-time
 * string_view arrays; kLists pairs the address of each global defined here with the table it
 * takes, and Init walks kLists once and assigns each table to its global. Many globals point at
 * the same table, so editing a shared table changes every field that uses it. Until Init has run,
 * each global holds only its default-constructed value, so any code that reads them must run after
 * Init.
 */
#include "mgmtserver/models/enum_lists.h"

namespace models {

namespace {

// Lists with the same values share one table.
constexpr std::string_view kNicConfigModeValues[] = {"retain", "dhcp", "custom"};
// This is the NIC mode list without "custom", so it cannot share kNicConfigModeValues;
// planLevelNicConfigModeEnum is its only user.
constexpr std::string_view kPlanLevelNicConfigModeValues[] = {"retain", "dhcp"};
// vmCustomizeTypeEnum is its only user.
constexpr std::string_view kVMCustomizeTypeValues[] = {"replicate", "static"};
// Each value keeps its full IterationType prefix as written; iterationTypeEnum is its only user.
constexpr std::string_view kIterationTypeValues[] = {"IterationTypeUnknown", "IterationTypeBase", "IterationTypeManual", "IterationTypeAutomatic", "IterationTypeCutover"};
// Shared by migrationPlanStateEnum and by the StateString property of the plan status, summary and
// report-summary models. Their StatusString properties use kTaskStatusValues instead.
constexpr std::string_view kMigrationPlanStateValues[] = {"MigrationPlanStateUninitialized", "MigrationPlanStateValidation", "MigrationPlanStateScheduled", "MigrationPlanStatePreparation", "MigrationPlanStateInProgress", "MigrationPlanStatePaused", "MigrationPlanStateCancelled", "MigrationPlanStateCompleted", "MigrationPlanStateFailed", "MigrationPlanStateValidationFailed", "MigrationPlanStateCancelling", "MigrationPlanStateDeleting", "MigrationPlanStateDeletionFailed", "MigrationPlanStateCreateShare", "MigrationPlanStateSavedAsDraft", "MigrationPlanStatePauseInProgress", "MigrationPlanStateStageValidation", "MigrationPlanStateStageValidationFailed", "MigrationPlanStateFederationInProgress", "MigrationPlanStateFederationCompleted", "MigrationPlanStateFederationFailed"};
// Shared by nodeConversionStateEnum and the StateString of nodeConversionStatus.
constexpr std::string_view kNodeConversionStateValues[] = {"ConversionNodeStateUninitialized", "ConversionNodeStateInProgress", "ConversionNodeStateFailed", "ConversionNodeStateCompleted", "ConversionNodeStateRollbackInProgress", "ConversionNodeStateRollbackCompleted", "ConversionNodeStateRollbackFailed", "ConversionNodeStateAborting", "ConversionNodeStateAbortCompleted"};
// Keeps its own table: besides the different prefix, it has no RollbackCompleted state and orders
// its states differently from the node table above.
constexpr std::string_view kStageConversionStateValues[] = {"ConversionStageStateUninitialized", "ConversionStageStateInProgress", "ConversionStageStateRollbackInProgress", "ConversionStageStateFailed", "ConversionStageStateCompleted", "ConversionStageStateAborting", "ConversionStageStateAbortCompleted", "ConversionStageStateRollbackFailed"};
// Holds the node conversion states plus Ignoring and Ignored. It is shared by
// vmConversionStateEnum and the StateString of vmConversionStatus.
constexpr std::string_view kVMConversionStateValues[] = {"ConversionVMStateUninitialized", "ConversionVMStateInProgress", "ConversionVMStateFailed", "ConversionVMStateCompleted", "ConversionVMStateRollbackInProgress", "ConversionVMStateRollbackCompleted", "ConversionVMStateRollbackFailed", "ConversionVMStateIgnoring", "ConversionVMStateIgnored", "ConversionVMStateAborting", "ConversionVMStateAbortCompleted"};
// Shared by vmStateEnum and the StateString of vmStatus.
constexpr std::string_view kVMStateValues[] = {"VMMigrationStateUninitialized", "VMMigrationStateScheduled", "VMMigrationStateSourcePreparation", "VMMigrationStateTargetPreparation", "VMMigrationStateDataSeeding", "VMMigrationStateReadyToCutover", "VMMigrationStateCutoverLastSync", "VMMigrationStateCutoverTargetVMConfiguration", "VMMigrationStatePaused", "VMMigrationStateSourceCutover", "VMMigrationStateTargetCutover", "VMMigrationStateSourceCleanup", "VMMigrationStateTargetCleanup", "VMMigrationStateCancelled", "VMMigrationStateCompleted", "VMMigrationStateFailed", "VMMigrationStateCutoverInProgress", "VMMigrationStateDiscarded", "VMMigrationStateCancelling", "VMMigrationStateInProgress", "VMMigrationStateTestLastSync", "VMMigrationStateSourceTest", "VMMigrationStateTargetTest", "VMMigrationStateTested", "VMMigrationStateTargetTestCleanup", "VMMigrationStateUndoTestInProgress", "VMMigrationStateCleanupFailed", "VMMigrationStatePostMigrationOperations", "VMMigrationStatePostMigrationOperationsFailed"};
// The most shared table: taskStatusEnum, every StatusString property in kLists and the
// ScanningStatus of scanData read it, eleven lists in all. A value added here becomes valid for
// each of them.
constexpr std::string_view kTaskStatusValues[] = {"StatusUnknown", "StatusInProgress", "StatusFailed", "StatusCompleted", "StatusCancelled", "StatusPaused", "StatusCancelling", "StatusQueued", "StatusCompletedWithErrors"};
// Shared by showVmSEnum and the ShowVMS property of searchFilter.
constexpr std::string_view kShowVMSValues[] = {"all", "ineligiblevms", "eligiblevms"};
// The values are kept exactly as written, including the lower-case sequence_number among the
// capitalized column names.
constexpr std::string_view kSortColumnValues[] = {"VMName", "Cluster", "Datacenter", "OS", "HostName", "PowerState", "VCPU", "Memory", "Storage", "ShareName", "SharePath", "sequence_number"};
// The authentication-type property of the advanced NFS options is its only user.
constexpr std::string_view kAdvancedNFSOptionsTypeAuthTypePropEnumValues[] = {"Sys", "None"};
// authRoleMapTypeRolePropEnum is its only user and accepts just this one value.
constexpr std::string_view kAuthRoleMapTypeRolePropEnumValues[] = {"SkarnelAdmin"};
// Day names in upper-case three-letter form, starting with Sunday.
constexpr std::string_view kBandwidthCapWindowScheduleDaysOfTheWeekItemsEnumValues[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
// Each scalar kind is followed by its List form, twelve values in all.
constexpr std::string_view kContextEntryTypeContextKeyTypePropEnumValues[] = {"string", "stringList", "numeric", "numericList", "boolean", "booleanList", "ip", "ipList", "binary", "binaryList", "date", "dateList"};
// Shared by the source and target hypervisor properties of both conversionPlanSummary and
// nodeVmOrderStage.
constexpr std::string_view kHypervisorValues[] = {"kvm", "esx"};
// Shared by the PolicyMode properties of durnakSplitPolicyStatus and yemvarSecurityPolicy.
constexpr std::string_view kPolicyModeValues[] = {"Save", "Monitor", "Enforce"};
// Shared by the StateString properties of durnakSplitPolicyStatus and spStatus. Their StatusString
// properties read kTaskStatusValues.
constexpr std::string_view kSpMigrationStateValues[] = {"SpMigrationStateUninitialized", "SpMigrationStateFailed", "SpMigrationStateInProgress", "SpMigrationStateDiscarded", "SpMigrationStateCompleted"};
// genericVmCustomPropertiesTypePowerStatePropEnum is its only user.
constexpr std::string_view kGenericVmCustomPropertiesTypePowerStatePropEnumValues[] = {"PoweredOn", "PoweredOff"};
// Shared by four models' GuestPrepMode properties. The virtual machine model takes the longer list
// at kVirtualMachineTypeGuestPrepModePropEnumValues instead.
constexpr std::string_view kGuestPrepModeValues[] = {"manual", "auto"};
// Shared by the Type properties of the provider and the provider-registration request.
constexpr std::string_view kIamProviderTypeValues[] = {"Yemvar"};
constexpr std::string_view kIntraYemvarRuleTypeTrafficFlowPropEnumValues[] = {"Allow", "Deny"};
// Shared by migrationPlanFilter and providersFilter. The plan workload list has "Share" where this
// has "Files", so it needs its own table.
constexpr std::string_view kEntityTypeValues[] = {"VM", "Files", "SecurityPolicy", "Conversion"};
// Upper-case values with underscores, kept exactly as written.
constexpr std::string_view kNFSPropertiesTypeSquashTypePropEnumValues[] = {"ROOT_SQUASH", "ALL_SQUASH", "NONE"};
// Shared by nodeVmOrderStage and updateNodeVmOrderStageSpec.
constexpr std::string_view kStageTypeValues[] = {"ConvertNode", "ConvertVMs"};
constexpr std::string_view kPlanWorkloadTypeTypePropEnumValues[] = {"VM", "Share", "SecurityPolicy", "Conversion"};
// Shared by the VMPriority properties of populatedVm, virtualMachineType and vmType.
constexpr std::string_view kVMPriorityValues[] = {"High", "Medium", "Low"};
// Holds the data-type values of a runbook variable; runbookVariableTypeDataTypePropEnum is its
// only user.
constexpr std::string_view kRunbookVariableTypeDataTypePropEnumValues[] = {"BASE", "LIST", "SINGLE_SELECT_LIST"};
// Holds the value-type values of the same runbook variable model, with upper-case names joined by
// underscores.
constexpr std::string_view kRunbookVariableTypeValueTypePropEnumValues[] = {"STRING", "INT", "DATE", "TIME", "DATE_TIME", "MULTILINE_STRING"};
// runbookVariableOptionsTypeTypePropEnum is its only user.
constexpr std::string_view kRunbookVariableOptionsTypeTypePropEnumValues[] = {"PREDEFINED", "EXEC", "HTTP"};
// Two values contain spaces ("Address Group", "Raw IpAddress"), and a match must include them.
constexpr std::string_view kSecurityPolicyEntityTypeEntitySubTypePropEnumValues[] = {"Category", "Address Group", "Raw IpAddress"};
// "Network Address" also contains a space.
constexpr std::string_view kSecurityPolicyEntityTypeEntityTypePropEnumValues[] = {"VM", "Network Address"};
constexpr std::string_view kSecurityPolicyRuleTypeBoundDirectionPropEnumValues[] = {"In", "Out"};
// Shared by the split-method properties of the selective-populate request and splitPolicyInfo.
constexpr std::string_view kSplitMethodValues[] = {"ByRulesCount", "BySecuredEntity"};
// Each value is a full resource-type name ending in ServiceEntryType.
constexpr std::string_view kServiceEntryTypeResourceTypePropEnumValues[] = {"L4PortSetServiceEntryType", "ICMPTypeServiceEntryType"};
// Shared by four lists: the action items of both service lists in the state-and-action response,
// and the Action properties of both lists in the state-change request.
constexpr std::string_view kServiceActionValues[] = {"START", "STOP", "RESTART"};
// Unlike the next table it includes PARTIAL, which is why the service-group and single-service
// state lists do not share a table.
constexpr std::string_view kServicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnumValues[] = {"RUNNING", "STOPPED", "STARTING", "STOPPING", "RESTARTING", "PARTIAL", "FAILURE"};
constexpr std::string_view kServicesStateAndActionResponseServicesItems0TypeStatePropEnumValues[] = {"RUNNING", "STOPPED", "STARTING", "STOPPING", "RESTARTING", "FAILURE"};
// shareMigrationCustomizationConfigTypeMigrationModePropEnum is its only user.
constexpr std::string_view kShareMigrationCustomizationConfigTypeMigrationModePropEnumValues[] = {"Sync", "Mirror"};
// Severity words in upper case; splMessageTypeTypePropEnum is its only user.
constexpr std::string_view kSplMessageTypeTypePropEnumValues[] = {"INFO", "WARN", "ERROR"};
// Lower-case action words accepted by the stage action request.
constexpr std::string_view kStageActionRequestSpecTypeActionPropEnumValues[] = {"retry", "rollback", "continue"};
// Protocol names for a target share, read only by targetShareConfigTypeProtocolTypePropEnum.
constexpr std::string_view kTargetShareConfigTypeProtocolTypePropEnumValues[] = {"NFS", "SMB"};
// Share kinds for the same target share model.
constexpr std::string_view kTargetShareConfigTypeShareTypePropEnumValues[] = {"HOMES", "GENERAL", "DISTRIBUTED", "STANDARD"};
// uploadedVDDKLibStatusTypeParamKeyPropEnum is its only user.
constexpr std::string_view kUploadedVDDKLibStatusTypeParamKeyPropEnumValues[] = {"VDDK1", "VDDK2"};
// Holds the shared guest prep modes plus "offline", for the virtual machine model alone.
constexpr std::string_view kVirtualMachineTypeGuestPrepModePropEnumValues[] = {"manual", "auto", "offline"};
// Holds one value, the generic custom-properties type name.
constexpr std::string_view kVmCustomPropertiesTypeInfoTypeTypePropEnumValues[] = {"GenericVmCustomProperties"};
// Holds the previous table's value plus its Mimic variant.
constexpr std::string_view kVmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnumValues[] = {"GenericVmCustomProperties", "MimicGenericVmCustomProperties"};
// The single-workload actions. The batch list below lacks pause, cancelCurrentIteration, cancel,
// retryFailedFiles, cancelScanning and retryWithoutScanning, so a batch request rejects those.
constexpr std::string_view kWorkloadActionSpecTypeActionPropEnumValues[] = {"cutover", "test", "retest", "undotest", "retry", "discard", "abort", "suspend", "resume", "sync", "pause", "cancelCurrentIteration", "cancel", "complete", "retryFailedFiles", "cancelScanning", "retryWithoutScanning"};
// Keeps the same order as the single-workload list for the actions they have in common.
constexpr std::string_view kWorkloadBatchActionSpecTypeActionPropEnumValues[] = {"cutover", "test", "retest", "undotest", "retry", "discard", "abort", "suspend", "resume", "sync", "complete"};
// Shared by the workload custom-properties model and its request form.
constexpr std::string_view kWorkloadCustomPropertiesTypeValues[] = {"VmCustomPropertiesInfo"};

// One entry of kLists: the global Init writes and the table it gets. Because kLists is constexpr,
// every pairing is fixed at compile time, and Init does nothing but assignments.
struct ListSource {
  // Address of the global that Init overwrites.
  EnumList* list;
  // The table that Init assigns to *list.
  EnumList values;
};

// In build order: by model file name, then by property within the file.
constexpr ListSource kLists[] = {
    {&advancedNFSOptionsTypeAuthTypePropEnum, kAdvancedNFSOptionsTypeAuthTypePropEnumValues},
    {&authRoleMapTypeRolePropEnum, kAuthRoleMapTypeRolePropEnumValues},
    {&bandwidthCapWindowScheduleDaysOfTheWeekItemsEnum, kBandwidthCapWindowScheduleDaysOfTheWeekItemsEnumValues},
    {&contextEntryTypeContextKeyTypePropEnum, kContextEntryTypeContextKeyTypePropEnumValues},
    {&conversionPlanSummaryTypeSourceHypervisorPropEnum, kHypervisorValues},
    {&conversionPlanSummaryTypeTargetHypervisorPropEnum, kHypervisorValues},
    {&durnakSplitPolicyStatusTypePolicyModePropEnum, kPolicyModeValues},
    {&durnakSplitPolicyStatusTypeStateStringPropEnum, kSpMigrationStateValues},
    {&durnakSplitPolicyStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&genericVmCustomPropertiesTypePowerStatePropEnum, kGenericVmCustomPropertiesTypePowerStatePropEnumValues},
    {&guestCredentialsTypeGuestPrepModePropEnum, kGuestPrepModeValues},
    {&guestOperationsInputTypeGuestPrepModePropEnum, kGuestPrepModeValues},
    {&iamProviderTypeTypePropEnum, kIamProviderTypeValues},
    {&iamProviderRegisterRequestTypeTypePropEnum, kIamProviderTypeValues},
    {&intraYemvarRuleTypeTrafficFlowPropEnum, kIntraYemvarRuleTypeTrafficFlowPropEnumValues},
    {&iterationTypeEnum, kIterationTypeValues},
    {&migrationPlanFilterTypeEntityTypePropEnum, kEntityTypeValues},
    {&migrationPlanReportSummaryTypeStateStringPropEnum, kMigrationPlanStateValues},
    {&migrationPlanReportSummaryTypeStatusStringPropEnum, kTaskStatusValues},
    {&migrationPlanStateEnum, kMigrationPlanStateValues},
    {&migrationPlanStatusTypeStateStringPropEnum, kMigrationPlanStateValues},
    {&migrationPlanStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&migrationPlanSummaryTypeStateStringPropEnum, kMigrationPlanStateValues},
    {&migrationPlanSummaryTypeStatusStringPropEnum, kTaskStatusValues},
    {&nFSPropertiesTypeSquashTypePropEnum, kNFSPropertiesTypeSquashTypePropEnumValues},
    {&nicConfigModeEnum, kNicConfigModeValues},
    {&nodeConversionStateEnum, kNodeConversionStateValues},
    {&nodeConversionStatusTypeStateStringPropEnum, kNodeConversionStateValues},
    {&nodeConversionStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&nodeVmOrderStageTypeSourceHypervisorPropEnum, kHypervisorValues},
    {&nodeVmOrderStageTypeStageTypePropEnum, kStageTypeValues},
    {&nodeVmOrderStageTypeTargetHypervisorPropEnum, kHypervisorValues},
    {&yemvarSecurityPolicyTypePolicyModePropEnum, kPolicyModeValues},
    {&planWorkloadTypeTypePropEnum, kPlanWorkloadTypeTypePropEnumValues},
    {&planLevelNicConfigModeEnum, kPlanLevelNicConfigModeValues},
    {&populatedVmTypeGuestPrepModePropEnum, kGuestPrepModeValues},
    {&populatedVmTypeVMPriorityPropEnum, kVMPriorityValues},
    {&providersFilterTypeEntityTypePropEnum, kEntityTypeValues},
    {&runbookVariableTypeDataTypePropEnum, kRunbookVariableTypeDataTypePropEnumValues},
    {&runbookVariableTypeValueTypePropEnum, kRunbookVariableTypeValueTypePropEnumValues},
    {&runbookVariableOptionsTypeTypePropEnum, kRunbookVariableOptionsTypeTypePropEnumValues},
    {&scanDataTypeScanningStatusPropEnum, kTaskStatusValues},
    {&searchFilterTypeShowVMSPropEnum, kShowVMSValues},
    {&securityPolicyEntityTypeEntitySubTypePropEnum, kSecurityPolicyEntityTypeEntitySubTypePropEnumValues},
    {&securityPolicyEntityTypeEntityTypePropEnum, kSecurityPolicyEntityTypeEntityTypePropEnumValues},
    {&securityPolicyRuleTypeBoundDirectionPropEnum, kSecurityPolicyRuleTypeBoundDirectionPropEnumValues},
    {&selectivePopulateToSplitFppTspRequestTypeSplitMethodPropEnum, kSplitMethodValues},
    {&serviceEntryTypeResourceTypePropEnum, kServiceEntryTypeResourceTypePropEnumValues},
    {&servicesStateAndActionResponseServiceGroupsItems0ActionItemsEnum, kServiceActionValues},
    {&servicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnum, kServicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnumValues},
    {&servicesStateAndActionResponseServicesItems0ActionItemsEnum, kServiceActionValues},
    {&servicesStateAndActionResponseServicesItems0TypeStatePropEnum, kServicesStateAndActionResponseServicesItems0TypeStatePropEnumValues},
    {&servicesStateChangeRequestServiceGroupsItems0TypeActionPropEnum, kServiceActionValues},
    {&servicesStateChangeRequestServicesItems0TypeActionPropEnum, kServiceActionValues},
    {&shareMigrationCustomizationConfigTypeMigrationModePropEnum, kShareMigrationCustomizationConfigTypeMigrationModePropEnumValues},
    {&showVmSEnum, kShowVMSValues},
    {&sortColumnEnum, kSortColumnValues},
    {&spStatusTypeStateStringPropEnum, kSpMigrationStateValues},
    {&spStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&splMessageTypeTypePropEnum, kSplMessageTypeTypePropEnumValues},
    {&splitPolicyInfoTypeMethodPropEnum, kSplitMethodValues},
    {&stageActionRequestSpecTypeActionPropEnum, kStageActionRequestSpecTypeActionPropEnumValues},
    {&stageConversionStateEnum, kStageConversionStateValues},
    {&stageConversionStatusTypeStateStringPropEnum, kStageConversionStateValues},
    {&stageConversionStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&targetShareConfigTypeProtocolTypePropEnum, kTargetShareConfigTypeProtocolTypePropEnumValues},
    {&targetShareConfigTypeShareTypePropEnum, kTargetShareConfigTypeShareTypePropEnumValues},
    {&taskStatusEnum, kTaskStatusValues},
    {&updateNodeVmOrderStageSpecTypeStageTypePropEnum, kStageTypeValues},
    {&uploadedVDDKLibStatusTypeParamKeyPropEnum, kUploadedVDDKLibStatusTypeParamKeyPropEnumValues},
    {&virtualMachineTypeGuestPrepModePropEnum, kVirtualMachineTypeGuestPrepModePropEnumValues},
    {&virtualMachineTypeVMPriorityPropEnum, kVMPriorityValues},
    {&vmTypeGuestPrepModePropEnum, kGuestPrepModeValues},
    {&vmTypeVMPriorityPropEnum, kVMPriorityValues},
    {&vmConversionStateEnum, kVMConversionStateValues},
    {&vmConversionStatusTypeStateStringPropEnum, kVMConversionStateValues},
    {&vmConversionStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&vmCustomPropertiesTypeInfoTypeTypePropEnum, kVmCustomPropertiesTypeInfoTypeTypePropEnumValues},
    {&vmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnum, kVmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnumValues},
    {&vmCustomizeTypeEnum, kVMCustomizeTypeValues},
    {&vmStateEnum, kVMStateValues},
    {&vmStatusTypeStateStringPropEnum, kVMStateValues},
    {&vmStatusTypeStatusStringPropEnum, kTaskStatusValues},
    {&workloadActionSpecTypeActionPropEnum, kWorkloadActionSpecTypeActionPropEnumValues},
    {&workloadBatchActionSpecTypeActionPropEnum, kWorkloadBatchActionSpecTypeActionPropEnumValues},
    {&workloadCustomPropertiesTypeTypePropEnum, kWorkloadCustomPropertiesTypeValues},
    {&workloadCustomPropertiesReqTypeTypePropEnum, kWorkloadCustomPropertiesTypeValues},
};

}  // namespace

// Each global below is filled by the kLists entry that points at it, and holds its default value
// until Init runs.
EnumList advancedNFSOptionsTypeAuthTypePropEnum;
EnumList authRoleMapTypeRolePropEnum;
EnumList bandwidthCapWindowScheduleDaysOfTheWeekItemsEnum;
EnumList contextEntryTypeContextKeyTypePropEnum;
EnumList conversionPlanSummaryTypeSourceHypervisorPropEnum;
EnumList conversionPlanSummaryTypeTargetHypervisorPropEnum;
EnumList durnakSplitPolicyStatusTypePolicyModePropEnum;
EnumList durnakSplitPolicyStatusTypeStateStringPropEnum;
EnumList durnakSplitPolicyStatusTypeStatusStringPropEnum;
EnumList genericVmCustomPropertiesTypePowerStatePropEnum;
EnumList guestCredentialsTypeGuestPrepModePropEnum;
EnumList guestOperationsInputTypeGuestPrepModePropEnum;
EnumList iamProviderTypeTypePropEnum;
EnumList iamProviderRegisterRequestTypeTypePropEnum;
EnumList intraYemvarRuleTypeTrafficFlowPropEnum;
EnumList iterationTypeEnum;
EnumList migrationPlanFilterTypeEntityTypePropEnum;
EnumList migrationPlanReportSummaryTypeStateStringPropEnum;
EnumList migrationPlanReportSummaryTypeStatusStringPropEnum;
EnumList migrationPlanStateEnum;
EnumList migrationPlanStatusTypeStateStringPropEnum;
EnumList migrationPlanStatusTypeStatusStringPropEnum;
EnumList migrationPlanSummaryTypeStateStringPropEnum;
EnumList migrationPlanSummaryTypeStatusStringPropEnum;
EnumList nFSPropertiesTypeSquashTypePropEnum;
EnumList nicConfigModeEnum;
EnumList nodeConversionStateEnum;
EnumList nodeConversionStatusTypeStateStringPropEnum;
EnumList nodeConversionStatusTypeStatusStringPropEnum;
EnumList nodeVmOrderStageTypeSourceHypervisorPropEnum;
EnumList nodeVmOrderStageTypeStageTypePropEnum;
EnumList nodeVmOrderStageTypeTargetHypervisorPropEnum;
EnumList yemvarSecurityPolicyTypePolicyModePropEnum;
EnumList planWorkloadTypeTypePropEnum;
EnumList planLevelNicConfigModeEnum;
EnumList populatedVmTypeGuestPrepModePropEnum;
EnumList populatedVmTypeVMPriorityPropEnum;
EnumList providersFilterTypeEntityTypePropEnum;
EnumList runbookVariableTypeDataTypePropEnum;
EnumList runbookVariableTypeValueTypePropEnum;
EnumList runbookVariableOptionsTypeTypePropEnum;
EnumList scanDataTypeScanningStatusPropEnum;
EnumList searchFilterTypeShowVMSPropEnum;
EnumList securityPolicyEntityTypeEntitySubTypePropEnum;
EnumList securityPolicyEntityTypeEntityTypePropEnum;
EnumList securityPolicyRuleTypeBoundDirectionPropEnum;
EnumList selectivePopulateToSplitFppTspRequestTypeSplitMethodPropEnum;
EnumList serviceEntryTypeResourceTypePropEnum;
EnumList servicesStateAndActionResponseServiceGroupsItems0ActionItemsEnum;
EnumList servicesStateAndActionResponseServiceGroupsItems0TypeStatePropEnum;
EnumList servicesStateAndActionResponseServicesItems0ActionItemsEnum;
EnumList servicesStateAndActionResponseServicesItems0TypeStatePropEnum;
EnumList servicesStateChangeRequestServiceGroupsItems0TypeActionPropEnum;
EnumList servicesStateChangeRequestServicesItems0TypeActionPropEnum;
EnumList shareMigrationCustomizationConfigTypeMigrationModePropEnum;
EnumList showVmSEnum;
EnumList sortColumnEnum;
EnumList spStatusTypeStateStringPropEnum;
EnumList spStatusTypeStatusStringPropEnum;
EnumList splMessageTypeTypePropEnum;
EnumList splitPolicyInfoTypeMethodPropEnum;
EnumList stageActionRequestSpecTypeActionPropEnum;
EnumList stageConversionStateEnum;
EnumList stageConversionStatusTypeStateStringPropEnum;
EnumList stageConversionStatusTypeStatusStringPropEnum;
EnumList targetShareConfigTypeProtocolTypePropEnum;
EnumList targetShareConfigTypeShareTypePropEnum;
EnumList taskStatusEnum;
EnumList updateNodeVmOrderStageSpecTypeStageTypePropEnum;
EnumList uploadedVDDKLibStatusTypeParamKeyPropEnum;
EnumList virtualMachineTypeGuestPrepModePropEnum;
EnumList virtualMachineTypeVMPriorityPropEnum;
EnumList vmTypeGuestPrepModePropEnum;
EnumList vmTypeVMPriorityPropEnum;
EnumList vmConversionStateEnum;
EnumList vmConversionStatusTypeStateStringPropEnum;
EnumList vmConversionStatusTypeStatusStringPropEnum;
EnumList vmCustomPropertiesTypeInfoTypeTypePropEnum;
EnumList vmCustomPropertiesTypeInfoWithMimicReqTypeTypePropEnum;
EnumList vmCustomizeTypeEnum;
EnumList vmStateEnum;
EnumList vmStatusTypeStateStringPropEnum;
EnumList vmStatusTypeStatusStringPropEnum;
EnumList workloadActionSpecTypeActionPropEnum;
EnumList workloadBatchActionSpecTypeActionPropEnum;
EnumList workloadCustomPropertiesTypeTypePropEnum;
EnumList workloadCustomPropertiesReqTypeTypePropEnum;

// Each call assigns every paired table again, so repeated calls leave the same state. No entry
// depends on another, so the order of kLists does not change the result.
void Init() {
  for (const ListSource& source : kLists) *source.list = source.values;
}

}  // namespace models
