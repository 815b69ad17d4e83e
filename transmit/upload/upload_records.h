// The writers of the upload file's records, one per record type, each appending to the day's
// output on the current record of the day's shipment table. Internal to the library.
#pragma once

#include "transmit/upload/upload_day.h"

namespace kv::upload {

// upload_records_shipment.cpp: the file's start and each group's first and last record.
void WriteFileHeader(TUploadDay& d);  // 77 characters, no tag
void WriteManifest(TUploadDay& d);    // *AA, 47; sets d.account
void WriteShipment(TUploadDay& d);    // *BA, 133 with a two-character service code
void WriteTrailer(TUploadDay& d);     // *SA, 9
// The whole group of the current shipment, *BA to *SA, in the order of the record types.
void WriteShipmentGroup(TUploadDay& d);

// upload_records_address.cpp: *CA, 282 characters each.
void WriteReturnShipper(TUploadDay& d);       // 01
void WriteShipFrom(TUploadDay& d);            // 05
void WriteShipper(TUploadDay& d);             // 06
void WriteBillingParties(TUploadDay& d);      // 07 and 08 by the billing rules
void WriteConsignee(TUploadDay& d);           // 18
void WriteReturnLabelShipper(TUploadDay& d);  // 37

// upload_records_options.cpp: what applies to the shipment as a whole.
void WriteShipmentOptions(TUploadDay& d);     // *EA
void WriteShipmentReferences(TUploadDay& d);  // *FA 1 and 2
void WriteReturnLabelNotice(TUploadDay& d);   // *GA 001 (+ *NA 001)
void WriteReturnNotices(TUploadDay& d);       // *GA 004 (+ *NA 001)
void WriteEventNotices(TUploadDay& d);        // *GA 006, 007, 008 (+ *NA 001)
void WriteComments(TUploadDay& d);            // *NA 003, 004, 005
void WriteImportServices(TUploadDay& d);      // *QA ISC
void WriteReturnLabelBilling(TUploadDay& d);  // *QA WPW
// The *FA reference record (43 characters); nothing when the reference is empty.
void WriteReference(TUploadDay& d, int type, std::string_view qualifier,
                    std::string_view reference);

// upload_records_customs.cpp.
void WriteCustomsHeader(TUploadDay& d);     // *IA
void WriteClearanceSummary(TUploadDay& d);  // *JA
void WriteCommodities(TUploadDay& d);       // *KA, one per invoice line
void WriteInvoice(TUploadDay& d);           // *LA
void WriteExportFiling(TUploadDay& d);      // *MA

// upload_records_package.cpp: *PA with its *EA, *FA 3 to 8 and dangerous-goods *QA records.
void WritePackages(TUploadDay& d);

}  // namespace kv::upload
