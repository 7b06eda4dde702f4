# Prints what a reader finds in a workbook, one fact per line: "key<TAB>value".
import sys

import openpyxl


def main(chemin):
    wb = openpyxl.load_workbook(chemin)
    print("#feuilles\t" + "|".join(wb.sheetnames))
    for ws in wb.worksheets:
        print(f"{ws.title}#lignes\t{ws.max_row}")
        for lettre, dim in sorted(ws.column_dimensions.items()):
            if dim.width:
                print(f"{ws.title}!{lettre}#largeur\t{dim.width}")
        for ligne in ws.iter_rows():
            for c in ligne:
                v = c.value
                print(f"{ws.title}!{c.coordinate}\t{type(v).__name__}:{'' if v is None else v}")
                if c.number_format != "General":
                    print(f"{ws.title}!{c.coordinate}#format\t{c.number_format}")
                fill = c.fill
                couleur = c.font.color
                if couleur is None:
                    couleur = "-"
                elif couleur.type == "rgb":
                    couleur = couleur.rgb
                else:
                    couleur = f"{couleur.type}{couleur.value}"
                print(f"{ws.title}!{c.coordinate}#style\t"
                      f"gras={int(bool(c.font.b))} couleur={couleur} "
                      f"motif={fill.fill_type or '-'} fond={fill.fgColor.rgb if fill.fill_type else '-'} "
                      f"align={c.alignment.horizontal or '-'}")


main(sys.argv[1])
