#pragma once

#include <string>
#include <string_view>
#include <vector>

// Makers' EAN/UPC codes: check digits and the other forms under which a scanner may
// read back the code a product carries.
namespace codes_barres {

bool que_des_chiffres(std::string_view code);

// The EAN/UPC check digit ('0' to '9') of the digits before it (7 for an EAN-8, 11 for
// a UPC-A, 12 for an EAN-13): weights 3 and 1 from the right.
char chiffre_de_controle(std::string_view chiffres);

// An 8- or 13-digit code whose last digit is not its check digit: a typing slip the
// user confirms before it is stored. Any other code is not judged.
bool controle_faux(std::string_view code);

// The stored codes that a scanned text designates, the text itself first:
// - 13 digits whose check digit is right: also its 12 first digits (a 12-digit code is
//   printed as EAN-13 with its computed check digit);
// - 13 digits starting with "0": also its 12 last digits (UPC-A read as EAN-13);
// - 12 digits: also "0" + the 12 digits; and, when they form a valid UPC-A, "0" + their
//   11 first digits (whose EAN-13 label starts with "0" and reads back as that UPC-A).
std::vector<std::string> formes_stockees(std::string_view scanne);

// Every stored code that would answer to some scan of `code` too: two active products
// must not share one, or a label of one would find the other.
std::vector<std::string> codes_en_conflit(std::string_view code);

}  // namespace codes_barres
