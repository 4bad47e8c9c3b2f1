// Qel_cform: molecular formulas of up to 20 parts (element, mass number, count): the
// formula record TFormulaRec, and the graphic control TMolForm that parses a formula
// from text, weighs it, compares it with another, searches the formula of a given mass
// and draws it with superscript mass numbers and subscript counts.
#pragma once

#include "qelmolecules/Qel_cform/Qel_cform_base.h"
#include "qelmolecules/Qel_cform/TMolForm.h"
