// The settings keys: every setting the settings object holds, declared once.
//
// Each row is X(Name, File, "Section", "Key", Kind, Default):
//   Name     the accessor of TSystemSettings (and the constant kv::station::keys::Name)
//   File     Station = KORVALIN.INI, System = KVSystem.ini in DataDir,
//            Table = a table in RatingDir (section = table name, key = field name)
//   Kind     Bool, Int, Mode, PosMode, RateSource, Text, Password (a Text that is never shown
//            or logged and has no built-in value), TextList, Date, Enciphered, RealFromTable
//   Default  true/false, a number, a text, or a Rule:: for a default that depends on earlier
//            values (computed when the parameter is created, in construction order)
//
// Rows are in the order of construction of the settings object; the constructor creates them block by
// block and runs its side effects between the blocks. The two TReference groups of step 18,
// and the "Declaration Of Goods N" / "Declaration Statement N" lists, are not rows: they are
// families of keys (see system_settings.h).
#pragma once

// clang-format off
#define KV_SETTINGS_KEYS(X)                                                                                  \
  /* Block 1, step 2 */                                                                                      \
  X(Borderway,                 Station, "System Settings",  "Borderway",                      Bool, false)   \
  X(ZALRetail,                 Station, "System Settings",  "ZALRetail",                      Bool, false)   \
  /* Block 1, step 3 */                                                                                      \
  X(StandardUSDirect,          Station, "Rating Options",   "Standard US Direct",             Bool, false)   \
  X(UseExpressCOD,             Station, "COD Options",      "Use Express COD",                Bool, true)    \
  X(UseTaglessCOD,             Station, "COD Options",      "Use Tagless COD",                Bool, true)    \
  X(UseEconomy,                Station, "Rating Options",   "UseEconomy",                     Bool, false)   \
  X(USSaver,                   Station, "Rating Options",   "USSaver",                        Bool, false)   \
  X(IntlSaver,                 Station, "Rating Options",   "IntlSaver",                      Bool, false)   \
  X(AddFuelSurcharge,          Station, "Rating Options",   "Add Fuel Surcharge",             Bool, false)   \
  X(CaptureInvoice,            Station, "Invoice",          "CaptureInvoice",                 Bool, true)    \
  X(CaptureNACBInvoice,        Station, "Invoice",          "CaptureNACBInvoice",             Bool, true)    \
  X(PrintConsList,             Station, "System Settings",  "PrintConsList",                  Bool, true)    \
  X(ZebraPrinter,              Station, "System Settings",  "ZebraPrinter",                   Bool, false)   \
  X(ShowARS,                   Station, "Return Settings",  "Show ARS",                       Bool, false)   \
  X(DLSEnable,                 Station, "System settings",  "DLSEnable",                      Bool, false)   \
  X(Mode,                      Station, "System Settings",  "Mode",                           Mode, 0)       \
  X(EnableSuspendForLT,        Station, "System Settings",  "Enable Suspend for LT",          Bool, false)   \
  X(PrintReceiptConnectRegular,Station, "System Settings",  "Print Receipt Connect Regular",  Bool, false)   \
  X(PrintRSPRLReceipt,         Station, "System Settings",  "Print RS PRL Receipt",           Bool, true)    \
  X(PrintReceiptFerrant,       Station, "System Settings",  "Print Receipt Ferrant",          Bool, false)   \
  X(PrintDateOnLabel,          Station, "System Settings",  "Print Date On Label",            Bool, false)   \
  X(ValidateNewBOL,            Station, "System Settings",  "Validate New BOL",               Bool, false)   \
  X(OrderProTotalWeight,       Station, "System Settings",  "Order Pro Total Weight",         Bool, false)   \
  X(AllowEASDiscounts,         Station, "System Settings",  "Allow EAS Discounts",            Bool, false)   \
  /* Steps 4, 5 and 7: written and read directly by the object */                                            \
  X(ExeVersionKey,             Station, "System Settings",  "EXE Version",                    Text, "")      \
  X(RatingDirectory,           Station, "System Directories", "Rating",                       Text, Rule::ProgramDirZnrt) \
  X(CustomerDirectory,         Station, "System Directories", "Customer",                     Text, Rule::ProgramDir)     \
  X(DataDirectory,             Station, "System Directories", "Data",                         Text, Rule::ProgramDir)     \
  X(ExportDirectory,           Station, "System Directories", "Export",                       Text, Rule::ProgramDir)     \
  /* Block 2, steps 8 to 10: KVSystem.ini */                                                                 \
  X(ShowUSDirect,              System,  "US Direct",        "Show US Direct",                 Bool, false)   \
  X(ConsolidatonType,          System,  "CSE / CC",         "Consolidaton Type",              Int,  2)       \
  X(CaptureOneInvoiceOnly,     System,  "CSE / CC",         "Capture One Invoice Only",       Bool, true)    \
  X(ShowCSE_CC,                System,  "CSE / CC",         "Show CSE_CC",                    Bool, false)   \
  X(ShowCSE,                   System,  "CSE / CC",         "Show CSE",                       Bool, false)   \
  X(ShowCC,                    System,  "CSE / CC",         "Show CC",                        Bool, false)   \
  X(InvoiceCapture,            System,  "CSE / CC",         "Invoice Capture",                Bool, false)   \
  X(AdministrationMode,        System,  "System Settings",  "Administration Mode",            Bool, false)   \
  /* Block 3, steps 11 and 12 */                                                                             \
  X(MultiShipper,              Station, "System Settings",  "MultiShipper",                   Bool, false)   \
  X(Reseller,                  Station, "System Settings",  "Reseller",                       Bool, false)   \
  X(ResellerPOSMode,           Station, "System Settings",  "Reseller POS Mode",              PosMode, 0)    \
  X(ExchangeCollect,           Station, "System Settings",  "ExchangeCollect",                Bool, false)   \
  X(COS,                       Station, "System Settings",  "COS",                            Bool, false)   \
  X(ISC,                       Station, "System Settings",  "ISC",                            Bool, false)   \
  X(MultiShipperDirectory,     Station, "System Directories", "Multi-Shipper",                Text, Rule::DataDir)        \
  /* Block 4, step 14 */                                                                                     \
  X(CopyPakRef,                Station, "System settings",  "CopyPakRef",                     Bool, false)   \
  X(Quorvane,                  Station, "System settings",  "Quorvane",                       Bool, false)   \
  X(GroupMCIByHarmCode,        Station, "System settings",  "GroupMCIByHarmCode",             Bool, false)   \
  X(DefaultSPL,                Station, "System settings",  "Default SPL",                    Bool, false)   \
  X(DefaultDomesticSrvLvl,     Station, "System settings",  "Default Domestic SrvLvl",        Text, "EXPRESS")       \
  X(DefaultInternationalSrvLvl,Station, "System settings",  "Default International SrvLvl",   Text, "EXPRESS")       \
  X(DefaultUSASrvLvl,          Station, "System settings",  "Default U.S.A. SrvLvl",          Text, "EXPRESS")       \
  X(DefaultNACBSrvLvl,         Station, "System settings",  "Default NACB SrvLvl",            Text, "NEXT DAY AIR")  \
  X(ShowNACB,                  Station, "System settings",  "Show NACB",                      Bool, false)   \
  X(UnitsName,                 Station, "Shipper Information", "UNITS",                       Text, "Imperial")      \
  X(StreetNumber,              Station, "Shipper Information", "StreetNumber",                Text, "")      \
  X(StreetName,                Station, "Shipper Information", "StreetName",                  Text, "")      \
  X(StreetType,                Station, "Shipper Information", "StreetType",                  Text, "")      \
  X(AddressLine3,              Station, "Shipper Information", "AddressLine3",                Text, "")      \
  X(StreetDirectionPrefix,     Station, "Shipper Information", "StreetDirectionPrefix",       Text, "")      \
  X(StreetDirectionSuffix,     Station, "Shipper Information", "StreetDirectionSuffix",       Text, "")      \
  X(AddressFloor,              Station, "Shipper Information", "AddressFloor",                Text, "")      \
  X(AddressUnit,               Station, "Shipper Information", "AddressUnit",                 Text, "")      \
  X(ShipCharge,                Station, "Shipper Information", "ShipCharge",                  Int,  0)       \
  X(MPLDDays,                  Station, "System Settings",  "MPLD Days",                      Int,  4)       \
  X(MPLDOverRide,              Station, "System Settings",  "MPLD Over Ride",                 Bool, false)   \
  X(MultiShipper2,             Station, "System Settings",  "MultiShipper",                   Bool, false)   \
  X(LoadCustomerRefs1,         Station, "System Settings",  "Load Customer Refs 1",           Bool, false)   \
  X(LoadCustomerRefs2,         Station, "System Settings",  "Load Customer Refs 2",           Bool, false)   \
  X(ShipRef1TypeCode,          Station, "System Settings",  "Ship Ref1 Type Code",            Text, "")      \
  X(ShipRef2TypeCode,          Station, "System Settings",  "Ship Ref2 Type Code",            Text, "")      \
  X(ServerBasedRates,          Station, "System Settings",  "Server Based Rates",             Bool, false)   \
  X(PassShipRef,               Station, "System Settings",  "Pass Ship Ref",                  Bool, false)   \
  X(AutoEmail,                 Station, "System Settings",  "Auto Email",                     Bool, false)   \
  X(EnableLID,                 Station, "System Settings",  "Enable LID",                     Bool, true)    \
  X(AutoSaveCustomer,          Station, "System Settings",  "Auto Save Customer",             Bool, true)    \
  X(AlwaysKeyEntry,            Station, "System Settings",  "Always Key Entry",               Bool, false)   \
  X(UseUSExchange,             Station, "System Settings",  "Use US Exchange",                Bool, false)   \
  X(UseMailListBillOpt,        Station, "System Settings",  "Use Mail List Bill Opt",         Bool, false)   \
  X(UseMailListRefOpt,         Station, "System Settings",  "Use Mail List Ref Opt",          Bool, false)   \
  X(UseMailListSrvLvl,         Station, "System Settings",  "Use Mail List Srv Lvl",          Bool, false)   \
  X(ScreenFlicksMain,          Station, "System Settings",  "Screen Flicks Main",             Text, "")      \
  X(ScreenFlicksInvoice,       Station, "System Settings",  "Screen Flicks Invoice",          Text, "")      \
  X(CustomerLookupStop,        Station, "System Settings",  "Customer Lookup Stop",           Text, "")      \
  X(ReferenceLookupStop,       Station, "System Settings",  "Reference Lookup Stop",          Text, "")      \
  X(NoEODGrid,                 Station, "System Settings",  "No EOD Grid",                    Bool, false)   \
  X(CreateFile,                Station, "Export File Options", "CreateFile",                  Bool, false)   \
  X(IncludeVoid,               Station, "Export File Options", "IncludeVoid",                 Bool, false)   \
  X(ShipmentOnly,              Station, "Export File Options", "ShipmentOnly",                Bool, false)   \
  X(PrintZALManifest,          Station, "System Settings",  "PrintZALManifest",               Bool, false)   \
  X(IAmAServer,                Station, "System Settings",  "I Am A Server",                  Bool, true)    \
  X(Consolidation,             Station, "System Settings",  "Consolidation",                  Bool, true)    \
  X(ScaleSettings,             Station, "System Settings",  "Scale Settings",                 Text, "")      \
  X(ScaleType,                 Station, "System Settings",  "Scale Type",                     Int,  1)       \
  X(ScalePort,                 Station, "System Settings",  "Scale Port",                     Int,  0)       \
  X(ScannerPort,               Station, "System Settings",  "Scanner Port",                   Int,  0)       \
  X(ProcessingType,            Station, "System Settings",  "Processing Type",                Int,  1)       \
  X(Livingston,                Station, "System Settings",  "Livingston",                     Bool, false)   \
  X(LivMethod,                 Station, "System Settings",  "LivMethod",                      Int,  0)       \
  X(SystemPassword,            Station, "System Settings",  "SystemPassword",                 Password, "")  \
  X(BondStreet,                Station, "System Settings",  "BondStreet",                     Bool, false)   \
  X(ReindexEOD,                Station, "System Settings",  "ReindexEOD",                     Bool, false)   \
  X(DryIce,                    Station, "System Settings",  "Dry Ice",                        Bool, false)   \
  X(DefaultToDryIce,           Station, "System Settings",  "Default to Dry Ice",             Bool, false)   \
  X(DefaultDryIceWeight,       Station, "System Settings",  "Default Dry Ice Weight",         Int,  0)       \
  X(DefaultDryIceUnit,         Station, "System Settings",  "Default Dry Ice Unit",           Int,  1)       \
  X(ProactiveResponse,         Station, "System Settings",  "Proactive Response",             Bool, false)   \
  X(DefaultToProactiveResponse,Station, "System Settings",  "Default to Proactive Response",  Bool, false)   \
  X(EODOverRide,               Station, "System Settings",  "EOD Over Ride",                  Int,  300)     \
  X(ValidateResellerReference, Station, "System Settings",  "Validate Reseller Reference",    Bool, false)   \
  X(PrintInvoiceSelection,     Station, "System Settings",  "Print Invoice Selection",        Bool, false)   \
  X(ODBCNTFShipOverwrite,      Station, "System Settings",  "ODBC NTF Ship Overwrite",        Bool, true)    \
  X(AllowReprint,              Station, "System Settings",  "Allow reprint",                  Bool, false)   \
  X(LabelBitmap,               Station, "System Settings",  "Label Bitmap",                   Bool, false)   \
  X(ProcessTypes,              Station, "ODProcess",        "ProcessTypes",                   Text, ".ctl")  \
  X(ExitApp,                   Station, "ODProcess",        "ExitApp",                        Text, "Y")     \
  X(ProcessApp,                Station, "ODProcess",        "ProcessApp",                     Text, "ProcessCtl.exe") \
  X(ODTriggerDate,             Station, "ODTRIGGER",        "Date",                           Text, "")      \
  X(ODTriggerRandom,           Station, "ODTRIGGER",        "Random",                         Int,  0)       \
  X(ODTriggerOffset,           Station, "ODTRIGGER",        "Offset",                         Int,  -1)      \
  X(RateVersion,               Station, "Version Info",     "Rate Version",                   Text, "")      \
  X(USRateVersion,             Station, "Version Info",     "US Rate Version",                Text, "")      \
  X(URCVersion,                Station, "Version Info",     "URC Version",                    Text, "")      \
  X(KV32Version,               Station, "Version Info",     "KV32 Version",                   Text, "")      \
  X(OSVersion,                 Station, "Version Info",     "OS Version",                     Text, "")      \
  X(OSName,                    Station, "Version Info",     "OS Name",                        Text, "")      \
  X(ZALLinkVersion,            Station, "Version Info",     "ZALLink Version",                Text, "")      \
  X(VersionChange,             Station, "Version Info",     "Version Change",                 Bool, false)   \
  X(AsyncPort,                 Station, "ASYNC",            "Port",                           Int,  0)       \
  X(Gateway,                   Station, "ASYNC",            "Gateway",                        Text, "")      \
  X(User,                      Station, "ASYNC",            "User",                           Text, "")      \
  X(Modem,                     Station, "ASYNC",            "Modem",                          Text, "")      \
  X(DialPrefix,                Station, "ASYNC",            "DialPrefix",                     Text, "")      \
  X(PhoneNumber,               Station, "ASYNC",            "PhoneNumber",                    Text, KV_DEFAULT_DIALUP_NUMBER) \
  X(HostIP,                    Station, "ASYNC",            "HostIP",                         Text, KV_DEFAULT_DATA_CENTRE_HOST) \
  X(AutoCheck,                 Station, "ASYNC",            "AutoCheck",                      Bool, true)    \
  X(Prompt,                    Station, "ASYNC",            "Prompt",                         Bool, true)    \
  X(MailboxID,                 Station, "ASYNC",            "MailboxID",                      Text, "")      \
  /* Block 5, steps 15 to 17 */                                                                              \
  X(PickupTypeSelected,        Station, "System Settings",  "PickupTypeSelected",             Int,  Rule::BorderwayPickupType)     \
  X(PickupLocation,            Station, "System Settings",  "PickupLocation",                 Text, Rule::BorderwayPickupLocation) \
  X(PickupTime,                Station, "System Settings",  "PickupTime",                     Text, "1700")  \
  X(PickupDate,                Station, "System Settings",  "PickupDate",                     Text, "20000101") \
  X(PickupMessage,             Station, "System Settings",  "PickupMessage",                  Text, "")      \
  X(LastPortTested,            Station, "System Settings",  "LastPortTested",                 Int,  0)       \
  X(LookupByRef,               Station, "System Settings",  "LookupByRef",                    Bool, false)   \
  X(ClosingTime,               Station, "System Settings",  "ClosingTime",                    Text, "17:00:00") \
  X(ReadyTime,                 Station, "System Settings",  "ReadyTime",                      Text, "09:00:00") \
  X(OldBook1,                  Station, "System Settings",  "OldBook1",                       Text, "")      \
  X(OldBook2,                  Station, "System Settings",  "OldBook2",                       Text, "")      \
  X(MultiAccount,              Station, "System Settings",  "MultiAccount",                   Bool, false)   \
  X(FirstUse,                  Station, "System Settings",  "FirstUse",                       Bool, true)    \
  X(UseDefault,                Station, "System Settings",  "UseDefault",                     Bool, true)    \
  X(UseNACBDefault,            Station, "System Settings",  "UseNACBDefault",                 Bool, false)   \
  X(PrintRSCReceipt,           Station, "System Settings",  "PrintRSCReceipt",                Bool, false)   \
  X(ShowSetupScreen,           Station, "System Settings",  "ShowSetupScreen",                Bool, true)    \
  X(CommissionStep,            Station, "System Settings",  "CommissionStep",                 Int,  0)       \
  X(ConsNoCustId,              Station, "System Settings",  "Cons No CustId",                 Bool, false)   \
  X(NoDiags,                   Station, "System Settings",  "No Diags",                       Bool, false)   \
  X(AddCustIdtoRef,            Station, "System Settings",  "AddCustIdtoRef",                 Bool, false)   \
  X(DefaultPackageType,        Station, "System Settings",  "Default Package Type",           Int,  0)       \
  X(DeliveryConfAlwaysOn,      Station, "System Settings",  "Delivery Conf Always On",        Bool, false)   \
  X(DefaultDeliveryConf,       Station, "System Settings",  "Default Delivery Conf",          Int,  2)       \
  X(ForceSR,                   Station, "System Settings",  "Force SR",                       Bool, false)   \
  X(DefaultAddressToResidential, Station, "System Settings", "Default Address to Residential", Bool, false)  \
  X(AutoDelete,                Station, "System Settings",  "Auto Delete",                    Bool, false)   \
  X(AutoDeleteDays,            Station, "System Settings",  "Auto Delete Days",               Int,  7)       \
  X(Language,                  Station, "System Settings",  "Language",                       Text, "US")    \
  X(ShowHints,                 Station, "System Settings",  "ShowHints",                      Bool, true)    \
  X(EnableEmail,               Station, "System Settings",  "EnableEmail",                    Bool, true)    \
  X(UseOutlookEMailList,       Station, "System Settings",  "Use Outlook E-Mail List",        Bool, false)   \
  X(PrintInvoice,              Station, "System Settings",  "PrintInvoice",                   Bool, false)   \
  X(VisualRateSource,          Station, "System Settings",  "Visual Rate Source",             RateSource, 0) \
  X(CA_LB,                     Table,   "dimfact",          "CA_LB",                          RealFromTable, 0) \
  X(CA_KG,                     Table,   "dimfact",          "CA_KG",                          RealFromTable, 0) \
  X(CA_AIR_LB,                 Table,   "dimfact",          "CA_AIR_LB",                      RealFromTable, 0) \
  X(CA_AIR_KG,                 Table,   "dimfact",          "CA_AIR_KG",                      RealFromTable, 0) \
  X(EltronPort,                Station, "Direct To Eltron Setup", "Port",                     Int,  1)       \
  X(EltronDarkness,            Station, "Direct To Eltron Setup", "Darkness",                 Int,  10)      \
  X(EltronSpeed,               Station, "Direct To Eltron Setup", "Speed",                    Int,  6)       \
  X(EltronLength,              Station, "Direct To Eltron Setup", "Length",                   Int,  8)       \
  X(CommInvoicePrinter,        Station, "Printer Setup",    "CommInvoicePrinter",             Text, "Windows Default") \
  X(PackagePrinter,            Station, "Printer Setup",    "PackagePrinter",                 Text, "Windows Default") \
  X(KeyentryPrinter,           Station, "Printer Setup",    "KeyentryPrinter",                Text, "Windows Default") \
  X(ARSLabelPrinter,           Station, "Printer Setup",    "ARSLabelPrinter",                Text, "Windows Default") \
  X(ARSManifestPrinter,        Station, "Printer Setup",    "ARSManifestPrinter",             Text, "Windows Default") \
  X(ECODReceiptPrinter,        Station, "Printer Setup",    "ECODReceiptPrinter",             Text, "Windows Default") \
  X(ShipReceiptPrinter,        Station, "Printer Setup",    "ShipReceiptPrinter",             Text, "Windows Default") \
  X(PkgPrintType,              Station, "Printer Setup",    "PkgPrintType",                   Int,  Rule::ModePrintType) \
  X(InvPrintType,              Station, "Printer Setup",    "InvPrintType",                   Int,  Rule::ModePrintType) \
  X(KeyPrintType,              Station, "Printer Setup",    "KeyPrintType",                   Int,  Rule::ModePrintType) \
  X(PSBPrintType,              Station, "Printer Setup",    "PSBPrintType",                   Int,  Rule::ModePrintType) \
  X(ECODReceiptPrintType,      Station, "Printer Setup",    "ECODReceiptPrintType",           Int,  Rule::ModePrintType) \
  X(ShipReceiptPrintType,      Station, "Printer Setup",    "ShipReceiptPrintType",           Int,  Rule::ModePrintType) \
  X(IDGPrintType,              Station, "Printer Setup",    "IDGPrintType",                   Int,  1)       \
  X(EodPrinter,                Station, "Printer Setup",    "EodPrinter",                     Text, "Windows Default") \
  X(ReportPrinter,             Station, "Printer Setup",    "ReportPrinter",                  Text, "Windows Default") \
  X(codPrinter,                Station, "Printer Setup",    "codPrinter",                     Text, "<< none >>") \
  X(fcodxpressPrinter,         Station, "Printer Setup",    "fcodxpressPrinter",              Text, "<< none >>") \
  X(PickupSummaryPrinter,      Station, "Printer Setup",    "PickupSummaryPrinter",           Text, "Windows Default") \
  X(GCCPackagePrinter,         Station, "Printer Setup",    "GCCPackagePrinter",              Text, "Windows Default") \
  X(GCCPackagePrinterLeftMargin, Station, "Printer Setup",  "GCCPackagePrinterLeftMargin",    Int,  432)     \
  X(IDGDocumentPrinter,        Station, "Printer Setup",    "IDGDocumentPrinter",             Text, "Windows Default") \
  X(IntlReturnsPrinter,        Station, "Printer Setup",    "IntlReturnsPrinter",             Text, "Windows Default") \
  X(ShipmentIDBarcodePrinter,  Station, "Printer Setup",    "ShipmentIDBarcodePrinter",       Text, "<< none >>") \
  X(ThermalPrinterShowSideBar, Station, "Printer Setup",    "ThermalPrinterShowSideBar",      Bool, true)    \
  X(ThermalPrinterSideBarMargin, Station, "Printer Setup",  "ThermalPrinterSideBarMargin",    Int,  144)     \
  X(InvoiceCopies,             Station, "Printer Setup",    "Invoice Copies",                 Int,  1)       \
  X(KeyEntryCopies,            Station, "Printer Setup",    "KeyEntry Copies",                Int,  1)       \
  X(DailyManifestCopies,       Station, "Printer Setup",    "Daily Manifest Copies",          Int,  2)       \
  X(BOLLineHaulSummaryCopies,  Station, "Printer Setup",    "BOL/Line Haul Summary Copies",   Int,  3)       \
  X(COSSummaryCopies,          Station, "Printer Setup",    "COS Summary Copies",             Int,  2)       \
  X(GCCNoOverLabel,            Station, "Printer Setup",    "GCC No Over Label",              Bool, false)   \
  X(LaserIATADeclarationCopies,Station, "Printer Setup",    "Laser IATA Declaration Copies",  Int,  3)       \
  X(TDGShippingDocumentsCopies,Station, "Printer Setup",    "TDG Shipping Documents Copies",  Int,  1)       \
  X(LeftMargin,                Station, "Printer Setup",    "Left Margin",                    Int,  432)     \
  X(PrintPalletCode,           Station, "Printer Setup",    "PrintPalletCode",                Bool, false)   \
  X(InvoiceHeader,             Station, "Printer Setup",    "Invoice Header",                 Text, "INVOICE") \
  X(DGDomGroundTopMargin,      Station, "Printer Setup",    "DG Dom Ground Top Margin",       Int,  470)     \
  X(DGDomGroundLeftMargin,     Station, "Printer Setup",    "DG Dom Ground Left Margin",      Int,  550)     \
  X(DGDom500kgTopMargin,       Station, "Printer Setup",    "DG Dom 500kg Top Margin",        Int,  475)     \
  X(DGDom500kgLeftMargin,      Station, "Printer Setup",    "DG Dom 500kg Left Margin",       Int,  550)     \
  X(DGCBGroundTopMargin,       Station, "Printer Setup",    "DG CB Ground Top Margin",        Int,  485)     \
  X(DGCBGroundLeftMargin,      Station, "Printer Setup",    "DG CB Ground Left Margin",       Int,  600)     \
  X(ImportPath,                Station, "AutoImport",       "ImportPath",                     Text, "")      \
  X(TrackOutPath,              Station, "AutoImport",       "TrackOutPath",                   Text, "")      \
  X(AutoPrint,                 Station, "AutoImport",       "AutoPrint",                      Bool, true)    \
  X(TrackOut,                  Station, "AutoImport",       "TrackOut",                       Bool, true)    \
  X(SaveErrors,                Station, "AutoImport",       "SaveErrors",                     Bool, true)    \
  X(OverwriteOrder,            Station, "AutoImport",       "OverwriteOrder",                 Bool, false)   \
  X(ReferenceMapping,          Station, "Invoice",          "Reference Mapping",              Int,  0)       \
  X(ShowAdditional,            Station, "Invoice",          "Show Additional",                Bool, false)   \
  X(DefaultDocumentDeclaration,Station, "Invoice",          "Default Document Declaration",   Text, "DOCUMENTS ONLY") \
  X(DefaultInvoiceCurrencyType,Station, "Invoice",          "DefaultInvoiceCurrencyType",     Text, "")      \
  X(DefaultInvoiceCountryOfOrigin, Station, "Invoice",      "DefaultInvoiceCountryOfOrigin",  Text, "")      \
  X(B13ASummaryNumber,         Station, "Invoice",          "B13A Summary Number",            Text, "")      \
  X(ElectronicCustomsDocs,     Station, "Invoice",          "Electronic Customs Docs",        Bool, false)   \
  X(PackageReferenceMapping,   Station, "Package",          "Package Reference Mapping",      Int,  0)       \
  X(CODReferenceMapping,       Station, "COD Options",      "COD Reference Mapping",          Int,  0)       \
  X(UseCOD,                    Station, "COD Options",      "Use COD",                        Bool, true)    \
  X(CollectCashOnly,           Station, "COD Options",      "Collect Cash Only",              Bool, false)   \
  /* Block 6, step 18 (after the shipment and package references) */                                        \
  X(DailyReport,               Station, "EOD Custom Reports", "DailyReport",                  TextList, "")  \
  X(WeeklyReport,              Station, "EOD Custom Reports", "WeeklyReport",                 TextList, "")  \
  X(ReleaseDate,               Station, "Shipments Setup",  "ReleaseDate",                    Date, Rule::Today) \
  X(UseAutoRefresh,            Station, "ODBC Settings",    "Use Auto Refresh",               Bool, false)   \
  X(AutoRefresh,               Station, "ODBC Settings",    "Auto Refresh",                   Int,  0)       \
  X(USCODPrinter,              Station, "Printer Setup",    "US COD Printer",                 Text, "Windows Default") \
  X(UploadProgram,             Station, "System settings",  "Upload Program",                 Text, "ZALSENDA.EXE") \
  X(RSTemporaryValue,          Station, "System Settings",  "RS Temporary",                   Int,  0)       \
  X(RSTemporaryLevel,          Station, "System Settings",  "RS Temporary Level",             Int,  0)       \
  X(DefaultRSServiceLevel,     Station, "System Settings",  "Default RS Service Level",       Text, "EXPRESS") \
  X(DefaultInRSMode,           Station, "System Settings",  "Default In RS Mode",             Bool, false)   \
  X(DefaultInRSModeNACB,       Station, "System Settings",  "Default In RS Mode NACB",        Bool, false)   \
  X(DefaultAutoReturns,        Station, "System Settings",  "Default Auto Returns",           Bool, false)   \
  X(UseNewCOD,                 Station, "Printer Setup",    "Use New COD",                    Bool, false)   \
  X(ZALAccount,                Station, "Shipper Information", "ZALAccount",                  Text, "")      \
  X(Email,                     Station, "Shipper Information", "Email",                       Text, "")      \
  X(CompanyName,               Station, "Shipper Information", "CompanyName",                 Text, "")      \
  X(ISPAccessHangUpWhenFinished, Station, "Internet Settings", "ISP Access - Hang Up When Finished", Bool, false) \
  X(ProxyAddress,              Station, "Internet Settings", "Proxy Address",                 Text, "")      \
  X(ProxyPort,                 Station, "Internet Settings", "Proxy Port",                    Text, "")      \
  X(DirectAccessUserID,        Station, "Internet Settings", "Direct Access - User ID",       Text, "")      \
  X(DirectAccessPassword,      Station, "Internet Settings", "Direct Access - Password",      Enciphered, "") \
  X(ShowGCC,                   System,  "GCC",              "Show GCC",                       Bool, false)   \
  X(AutoAssignToConsolidation, System,  "GCC",              "Auto Assign To Consolidation",   Bool, false)   \
  X(PrintChildInvoicesUSAir,   System,  "GCC",              "Print Child Invoices US Air",    Bool, true)    \
  X(PrintChildInvoicesUSGround,System,  "GCC",              "Print Child Invoices US Ground", Bool, true)    \
  X(PrintChildInvoicesWW,      System,  "GCC",              "Print Child Invoices WW",        Bool, true)    \
  X(PrintChildEODUSAir,        System,  "GCC",              "Print Child EOD US Air",         Bool, false)   \
  X(PrintChildEODUSGround,     System,  "GCC",              "Print Child EOD US Ground",      Bool, false)   \
  X(PrintChildEODWW,           System,  "GCC",              "Print Child EOD WW",             Bool, false)   \
  X(PrintCargoManifest,        System,  "GCC",              "Print Cargo Manifest",           Bool, false)   \
  X(NumberOfMasterInvoiceCopies, System, "GCC",             "Number of Master Invoice Copies", Int, 3)       \
  X(NumberOfShipmentDetailCopies, System, "GCC",            "Number of Shipment Detail Copies", Int, 1)      \
  X(DefaultNRIBroker,          System,  "GCC",              "Default NRI Broker",             Text, KV_DEFAULT_NRI_BROKER) \
  X(LookupSoldTo,              System,  "GCC",              "Lookup Sold To",                 Bool, false)   \
  X(ShowIDG,                   System,  "IDG",              "Show IDG",                       Bool, false)   \
  X(ODBCDataSourceType,        Station, "IDG",              "ODBC Data Source Type",          Text, "")      \
  X(ODBCDataSourceLogInName,   Station, "IDG",              "ODBC Data Source Log In Name",   Text, "")      \
  X(ODBCDataSourcePassword,    Station, "IDG",              "ODBC Data Source Password",      Password, "")  \
  X(ODBCDataSourceCatalog,     Station, "IDG",              "ODBC Data Source Catalog",       Text, "")      \
  X(ODBCDataSourceTable,       Station, "IDG",              "ODBC Data Source Table",         Text, "")      \
  X(PrintForDGExternalSource,  Station, "IDG",              "Print For DG External Source",   Bool, false)   \
  X(DefaultTitleOfSignatory,   Station, "IDG",              "Default Title of Signatory",     Text, "")      \
  X(DefaultPlace,              Station, "IDG",              "Default Place",                  Text, "")      \
  X(ResellerAlternateDG,       Station, "IDG",              "Reseller Alternate DG",          Bool, false)   \
  X(ResellerDGDataSource,      Station, "IDG",              "Reseller DG Data Source",        Text, "")      \
  X(ResellerDGDisableDeclaraion, Station, "IDG",            "Reseller DG Disable Declaraion", Bool, false)   \
  X(POSReferenceValue,         System,  "POS",              "POS Reference Value",            Int,  0)       \
  X(POSClientTimeOut,          System,  "POS",              "POS Client Time Out",            Int,  45)      \
  /* This port's own key (our own choice): the five-character password  */ \
  /* of the data centre's commissioning request, enciphered like "Direct Access - Password".   */ \
  X(CommissionPassword,        Station, "Internet Settings", "Commission Password",           Enciphered, "")
// clang-format on

// Defaults left to the installation. They are placeholders for the installation to
// overwrite: a reserved fictional telephone number and a reserved host name that never resolves.
#define KV_DEFAULT_DIALUP_NUMBER "18005550100"
#define KV_DEFAULT_DATA_CENTRE_HOST "pld.datacentre.invalid"
#define KV_DEFAULT_NRI_BROKER "NRI000 NON-RESIDENT IMPORTER"
