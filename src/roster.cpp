// The roster of public classes, their fixed identifiers, and creation by ProgID.
// It names every component, so it stands above them beside the C interface;
// the frame knows no component.
#include <array>

#include "orvalisx/control.hpp"
#include "orvalisx/encryptx.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/kalmanftx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/rootx.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sortx.hpp"

namespace orvalisx {

namespace {

using Factory = std::unique_ptr<Control> (*)(Container&);

struct RosterRow {
  ClassInfo info;
  Factory make;  // nullptr for the view classes, which hosts cannot create
};

template <class T>
std::unique_ptr<Control> make(Container& container) {
  return std::make_unique<T>(container);
}

constexpr std::array kRoster = {
    RosterRow{{"FFTX", "OrvalisX.FFTX", "65CF2408-6123-4780-AEC9-70F58C9641E5",
               "E7171AAA-AB8D-4BAA-B44B-7BA744DB0BB0"}, &make<FFTX>},
    RosterRow{{"KalmanFtX", "OrvalisX.KalmanFtX", "073537CB-6308-466A-B62B-2775C9C25349",
               "E2DFA82B-73BF-41DD-B171-EE015AAFA193"}, &make<KalmanFtX>},
    RosterRow{{"LeastSqX", "OrvalisX.LeastSqX", "D3D620EB-ED91-4629-8FEF-937EAB5A5A85",
               "4306754C-759D-4BBC-BB31-41A00F51AC6D"}, &make<LeastSqX>},
    RosterRow{{"SigProcX", "OrvalisX.SigProcX", "5EB9F830-384F-44AE-9E75-93E7942FDBED",
               "9EBEBBC2-4EB3-4182-94CF-075FD1D56662"}, &make<SigProcX>},
    RosterRow{{"SortX", "OrvalisX.SortX", "880AB7EE-720F-49CD-93E1-0544F3A7EB15",
               "D992E8ED-7993-4E28-AE58-CFBDA01E3204"}, &make<SortX>},
    RosterRow{{"EncryptX", "OrvalisX.EncryptX", "6031FFD2-D46C-4CEE-AECC-7B86F7C0DE0F",
               "D2E2598C-8F7C-4087-8021-049F973DE2B7"}, &make<EncryptX>},
    RosterRow{{"RootX", "OrvalisX.RootX", "50024C94-C250-494F-99EA-1F63CAAB130A",
               "63ADCAF5-7DC0-445A-9A5A-AE4247C3F469"}, &make<RootX>},
    RosterRow{{"cpointer_double", "OrvalisX.cpointer_double", "92D01950-ABB3-4468-A4C9-BDAD84F0B066",
               "2807DF29-7B61-4D58-85E3-A53C34BBDF2F"}, nullptr},
    RosterRow{{"cpointer_integer", "OrvalisX.cpointer_integer", "E831B0F3-2624-4D67-BA01-1073A8198889",
               "8D06C2E3-9B34-4B2C-B398-6450F9ABD0F2"}, nullptr},
    RosterRow{{"cpointer_long", "OrvalisX.cpointer_long", "C674EF8B-083D-4E22-A83B-59A469CA8B02",
               "087EACE2-ED52-48A6-9DE5-803B09184CC7"}, nullptr},
    RosterRow{{"cpointer_single", "OrvalisX.cpointer_single", "8D01CD02-5850-4394-AB01-DD9BE13FDED8",
               "A15B2775-555D-46BC-93D2-7E8497A47B2E"}, nullptr},
};

const RosterRow* find_row(std::string_view name_or_prog_id) {
  for (const RosterRow& row : kRoster)
    if (row.info.name == name_or_prog_id || row.info.prog_id == name_or_prog_id) return &row;
  return nullptr;
}

}  // namespace

const ClassInfo* find_class(std::string_view name_or_prog_id) {
  const RosterRow* row = find_row(name_or_prog_id);
  return row ? &row->info : nullptr;
}

std::unique_ptr<Control> create_control(std::string_view prog_id, Container& container) {
  const RosterRow* row = find_row(prog_id);
  if (row == nullptr || row->make == nullptr || row->info.prog_id != prog_id)
    raise_error(err::cannot_create_object, prog_id);
  std::unique_ptr<Control> control = row->make(container);
  control->InitNew();
  return control;
}

}  // namespace orvalisx
