#!/usr/bin/python3
"""Writes the reference fixture of the connection-table chemistry tests.

The molecules are typed here as SMILES; RDKit turns them into a Kekule SD file and
computes what an independent toolkit says of them: element counts with implicit
hydrogens, the number of independent rings, and which patterns each one contains (with
bond orders compared, and with every bond taken as single). Run it again after changing
the lists; it rewrites cstruct_molecules.sdf, cstruct_patterns.sdf and
cstruct_reference.txt next to itself.
"""
import os
from collections import Counter

from rdkit import Chem

MOLECULES = [
    ("methane", "C"), ("ethanol", "CCO"), ("acetic acid", "CC(=O)O"),
    ("benzene", "c1ccccc1"), ("toluene", "Cc1ccccc1"), ("phenol", "Oc1ccccc1"),
    ("pyridine", "c1ccncc1"), ("naphthalene", "c1ccc2ccccc2c1"),
    ("cyclohexane", "C1CCCCC1"), ("cyclopropane", "C1CC1"),
    ("acetonitrile", "CC#N"), ("hydrogen cyanide", "C#N"),
    ("nitrobenzene", "O=N(=O)c1ccccc1"), ("aniline", "Nc1ccccc1"),
    ("acetamide", "CC(N)=O"), ("urea", "NC(N)=O"), ("acetaldehyde", "CC=O"),
    ("acetyl chloride", "CC(Cl)=O"), ("chlorobenzene", "Clc1ccccc1"),
    ("bromoethane", "CCBr"), ("dimethyl sulfoxide", "CS(C)=O"),
    ("anisole", "COc1ccccc1"), ("methyl acetate", "CC(=O)OC"),
    ("triethylamine", "CCN(CC)CC"), ("diethylamine", "CCNCC"),
    ("hydrazine monomethyl", "CNN"), ("aspirin", "CC(=O)Oc1ccccc1C(=O)O"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"), ("indole", "c1ccc2[nH]ccc2c1"),
    ("adamantane", "C1C2CC3CC1CC(C2)C3"), ("cubane", "C12C3C4C1C5C2C3C45"),
    ("decalin", "C1CCC2CCCCC2C1"), ("biphenyl", "c1ccc(cc1)-c1ccccc1"),
    ("spiro[4.5]decane", "C1CCC2(C1)CCCCC2"), ("thiophene", "c1ccsc1"),
    ("furan", "c1ccoc1"), ("imidazole", "c1c[nH]cn1"),
    ("glycine", "NCC(=O)O"), ("phenylalanine", "NC(Cc1ccccc1)C(=O)O"),
    ("ibuprofen", "CC(C)Cc1ccc(cc1)C(C)C(=O)O"),
    ("paracetamol", "CC(=O)Nc1ccc(O)cc1"), ("trifluoroacetic acid", "OC(=O)C(F)(F)F"),
    ("chloroform", "ClC(Cl)Cl"), ("iodobenzene", "Ic1ccccc1"),
    ("acetone", "CC(C)=O"), ("ethylene", "C=C"), ("acetylene", "C#C"),
    ("phosphoric acid trimethyl ester", "COP(=O)(OC)OC"),
    ("dimethyl sulfone", "CS(C)(=O)=O"), ("tetrahydrofuran", "C1CCOC1"),
    ("steroid skeleton", "C1CCC2C(C1)CCC1C2CCC2CCCC21"),
    ("nicotine", "CN1CCCC1c1cccnc1"), ("quinoline", "c1ccc2ncccc2c1"),
    ("ethylbenzene", "CCc1ccccc1"), ("benzoic acid", "OC(=O)c1ccccc1"),
    ("salicylaldehyde", "O=Cc1ccccc1O"), ("styrene", "C=Cc1ccccc1"),
    ("morpholine", "C1COCCN1"), ("piperazine", "C1CNCCN1"),
    ("cyclooctane", "C1CCCCCCC1"), ("norbornane", "C1CC2CCC1C2"),
    ("sodium chloride", "[Na+].[Cl-]"), ("ethanol and water", "CCO.O"),
]

PATTERNS = [
    ("hydroxyl C-O", "CO"), ("carbonyl C=O", "C=O"), ("carboxyl", "C(=O)O"),
    ("ring of six", "C1CCCCC1"), ("ring of five", "C1CCCC1"),
    ("Kekule benzene", "C1=CC=CC=C1"), ("amide", "NC=O"), ("nitrile", "C#N"),
    ("C-N", "CN"), ("C-C-C", "CCC"), ("branched C", "CC(C)C"),
    ("phenol", "OC1=CC=CC=C1"), ("C-Cl", "CCl"), ("S=O", "S=O"),
    ("ethoxy C-C-O-C", "CCOC"), ("two rings", "C1CC2CCCCC2C1"),
    ("nitro", "O=NO"), ("pyridine ring", "C1=CC=NC=C1"),
]


def kekule(smiles):
    mol = Chem.MolFromSmiles(smiles)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    return mol


def element_counts(mol):
    counts = Counter()
    for atom in mol.GetAtoms():
        counts[atom.GetSymbol()] += 1
        counts["H"] += atom.GetTotalNumHs()
    return counts


def all_single(mol):
    rw = Chem.RWMol(mol)
    for bond in rw.GetBonds():
        bond.SetBondType(Chem.BondType.SINGLE)
        bond.SetIsAromatic(False)
    for atom in rw.GetAtoms():
        atom.SetIsAromatic(False)
        atom.SetNoImplicit(True)
    return rw


def with_charge_codes(mol, block):
    """Repeats the charges of the "M  CHG" lines as charge codes in the atom lines."""
    lines = block.split("\n")
    first = 4
    for atom in mol.GetAtoms():
        charge = atom.GetFormalCharge()
        if charge != 0:
            line = lines[first + atom.GetIdx()]
            lines[first + atom.GetIdx()] = line[:36] + "%3d" % (4 - charge) + line[39:]
    return "\n".join(lines)


def write_sd(path, items):
    with open(path, "w") as out:
        for name, mol in items:
            mol.SetProp("_Name", name)
            out.write(with_charge_codes(mol, Chem.MolToMolBlock(mol, kekulize=True)))
            out.write("$$$$\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    mols = [(n, kekule(s)) for n, s in MOLECULES]
    pats = [(n, kekule(s)) for n, s in PATTERNS]
    write_sd(os.path.join(here, "cstruct_molecules.sdf"), mols)
    write_sd(os.path.join(here, "cstruct_patterns.sdf"), pats)
    with open(os.path.join(here, "cstruct_reference.txt"), "w") as out:
        out.write("# written by make_cstruct_reference.py (RDKit %s); one line per molecule:\n" % Chem.rdBase.rdkitVersion)
        out.write("# name|element counts|independent rings|patterns found (orders)|patterns found (any order)\n")
        for name, mol in mols:
            counts = element_counts(mol)
            formula = " ".join("%s%d" % (e, counts[e]) for e in sorted(counts) if counts[e] > 0)
            rings = len(Chem.GetSymmSSSR(mol)) if False else mol.GetNumBonds() - mol.GetNumAtoms() + len(Chem.GetMolFrags(mol))
            exact = "".join("1" if mol.HasSubstructMatch(p) else "0" for _, p in pats)
            single = all_single(mol)
            loose = "".join("1" if single.HasSubstructMatch(all_single(p)) else "0" for _, p in pats)
            out.write("%s|%s|%d|%s|%s\n" % (name, formula, rings, exact, loose))


if __name__ == "__main__":
    main()
