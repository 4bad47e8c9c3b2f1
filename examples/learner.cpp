// The memory-based learner at work: a model of fruits by weight and diameter, estimates
// of a new fruit's sugar content and kind by four local models, the neighbours of each
// model row and the contingency table of kinds against their neighbours' kinds, and the
// model saved and loaded in both file forms.
#include <cstdio>
#include <string>

#include "qelnumerics/Qel_membl.h"

using namespace Qel_membl;

int main() {
  TMemBasedLearner L;
  L.SetModelName("fruits");
  // The table belongs to the learner and is filled in place, so the model sees every value set
  // below.
  Qel_datatable::TDataTable* t = L.ModelData;
  struct {
    double Weight, Diameter, Sugar;
    const char* Kind;
  } fruits[] = {{120, 6.5, 10.1, "apple"}, {135, 7.0, 10.8, "apple"}, {150, 7.4, 11.5, "apple"},
                {118, 6.2, 9.9, "apple"},  {180, 8.1, 8.2, "orange"}, {200, 8.6, 8.8, "orange"},
                {210, 9.0, 9.1, "orange"}, {190, 8.4, 8.5, "orange"}, {15, 2.4, 16.0, "plum"},
                {22, 2.9, 15.2, "plum"},   {18, 2.6, 15.8, "plum"}};
  const int32_t n = static_cast<int32_t>(std::size(fruits));
  // Four columns and one row per fruit, columns first.
  t->Resize(4, n);
  t->SetColName(1, "weight");
  t->SetColName(2, "diameter");
  t->SetColName(3, "sugar");
  t->SetColName(4, "kind");
  t->SetMScaleType(4, Qel_datatable::stNominal);
  for (int32_t r = 1; r <= n; ++r) {
    const auto& f = fruits[r - 1];
    t->SetElem(1, r, f.Weight);
    t->SetElem(2, r, f.Diameter);
    t->SetElem(3, r, f.Sugar);
    t->SetElemNominal(4, r, f.Kind);
  }
  // The two measurements are the inputs; sugar and kind are the targets the model estimates.
  L.SetVarType(1, mblVarIndep);
  L.SetVarType(2, mblVarIndep);
  L.SetVarType(3, mblVarTarget);
  L.SetVarType(4, mblVarTarget);
  L.SetScalingMode(mblStandardized);
  // Each estimate uses the three model rows nearest the input point.
  L.SetNumNearestNb(3);

  std::printf("A fruit of 140 g and 7.1 cm, three nearest neighbours, standardized distances:\n");
  // The same fruit is estimated by each local model in turn, only the model changing between runs.
  for (TMBLLocalModel m : {mblLMAverage, mblLMWgtGauss, mblLMMajority, mblLMRegress}) {
    L.SetLocalModel(m);
    // One slot per column. The target slots start at 0 and are read back after ApplyModel as the
    // estimates.
    Qel_qelbase::TDoubleArray sensor{140, 7.1, 0, 0};
    const int32_t result = L.ApplyModel(sensor, 0, 0);
    std::printf("  %-17s sugar %6.2f  kind %5.2f  (result %d)\n", MBLLocalModelID[m].c_str(), sensor[2], sensor[3],
                result);
  }

  // The neighbours of the model rows are computed here, before kNNOfModelData and the contingency
  // table read them.
  L.CalcNNOfModelData();
  std::printf("\nNearest other row of each model row:\n ");
  for (int32_t r = 1; r <= n; ++r) std::printf(" %d->%d", r, L.kNNOfModelData(2, r));
  Qel_qelbase::TInt2DArray tab;
  // A return of 0 is taken as success; only then is the table printed.
  if (L.CalcContingencyTable(4, 2, tab) == 0) {
    std::printf("\n\nKinds of the two nearest neighbours (rows) against the kinds of the rows (columns):\n");
    // The last printed row is labelled "sum". The others are named from nominal IDs of column 4,
    // numbered from 1, hence k + 1.
    for (size_t k = 0; k < tab[0].size(); ++k) {
      std::printf("  %-7s", k + 1 < tab[0].size() ? t->GetNominalID(4, static_cast<int32_t>(k) + 1).c_str() : "sum");
      for (size_t i = 0; i < tab.size(); ++i) std::printf(" %3d", tab[i][k]);
      std::printf("\n");
    }
  }

  // Both files carry the ID "fruits-1", which each load hands back in its string argument.
  L.StoreModelXML("learner_model.xml", "fruits-1");
  L.StoreModelBin("learner_model.bin", "fruits-1");
  TMemBasedLearner fromXml, fromBin;
  std::string idXml, idBin;
  const int32_t rx = fromXml.LoadModelXML("learner_model.xml", idXml);
  const int32_t rb = fromBin.LoadModelBin("learner_model.bin", idBin);
  std::printf("\nSaved as learner_model.xml and learner_model.bin; loaded back: %d (%s, %d rows), %d (%s, %d rows)\n",
              rx, idXml.c_str(), fromXml.ModelData->NrOfRows(), rb, idBin.c_str(), fromBin.ModelData->NrOfRows());
  return 0;
}
