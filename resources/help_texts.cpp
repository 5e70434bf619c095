/*
 * Keeps the French help as a constant table of number and text pairs and answers lookups by
 * number. HelpText walks the table from the top, and the first row with the wanted number has its
 * literal converted to a QString; a number without a row gives an empty string. Nothing is cached
 * or changed, so calls may come in any order and each builds its own string. The introduction
 * stands before the topics, but the search does not depend on the order of the rows.
 */
#include "resources/help_texts.h"

// UTF-8 literals limited to characters of Windows-1252, so the texts survive the code page
// of the song's texts if ever copied there. Each text stays under 1024 characters.
namespace {

// The rows of the table fill this struct by position, so the number must stay before the text. A
// row owns nothing: its text is a string literal, which lives as long as the process and is never
// freed.
struct HelpString {
  // The search key. It has to be unique, because the search stops at the first match and a second
  // row with the same number would never be reached.
  int number;
  // Ends at its terminating zero, since the conversion is given no length; a zero inside the text
  // would cut it short there.
  const char* text;
};

// The compiler joins neighbouring literals with nothing between them, so the space between two
// words must stand inside one of the pieces, and each line break must be written as \n. A comma
// dropped between two pieces would not compile into the same row. The texts name keys, tools and
// values such as the new tempo of 120, and nothing ties them to the code that handles these, so a
// change there has to be carried over by hand. A topic numbered above 30019 also needs
// kHelpLastTopicString raised.
const HelpString kHelpStrings[] = {
    {30100,
     "n\tINTRODUCTION.\n\n"
     "Quorla 1.0 est un séquenceur MIDI de 16 canaux : la piste 1 joue sur le canal 1, "
     "la piste 2 sur le canal 2, et ainsi de suite jusqu'à la piste 16.\n\n"
     "Il accepte les fichiers MIDI de format 0 et de format 1. A l'importation, les "
     "événements sont répartis sur les pistes selon leur canal.\n\n"
     "Enregistrez depuis un clavier MIDI, arrangez les séquences, éditez les notes, réglez "
     "le tempo, le volume et la balance, puis exportez un fichier MIDI ou convertissez le "
     "morceau en fichier WAVE.\n\n"
     "Ce programme est un graticiel (freeware) : vous pouvez l'utiliser et le copier "
     "librement.\n\n"
     "Le menu 'Sommaire' choisit un sujet ; 'Précédent' et 'Suivant' parcourent l'aide.\n\n"
     "\t\t\t-- L'auteur de Quorla 1.0 --"},
    {30010,
     "n\tSELECTIONNER UNE SEQUENCE.\n\n"
     "** Dans la fenêtre d'arrangement, choisissez l'outil flèche dans la palette.\n"
     "** Cliquez avec le bouton gauche sur une séquence : elle est sélectionnée seule.\n"
     "** Pour ajouter une séquence à la sélection, maintenez la touche 'SHIFT' enfoncée "
     "pendant le clic.\n"
     "** Un clic dans un espace vide annule la sélection et place le curseur de lecture "
     "à cet endroit.\n\n"
     "\tAU CLAVIER.\n\n"
     "** Les flèches vont d'une séquence à l'autre de la piste, haut et bas à la piste "
     "voisine ; 'SHIFT' ajoute à la sélection. 'INSER' crée une séquence au pointeur, "
     "'ENTR' l'ouvre dans la fenêtre matricielle, 'SUPPR' supprime. Dans celle-ci, '+' et "
     "'-' changent la vélocité, 'ALT' et les flèches vont de note en note, 'SHIFT' et "
     "gauche ou droite changent la longueur.\n"
     "** Colonne des pistes ('TAB') : haut et bas choisissent la piste, 'M' muet, 'S' solo.\n"
     "** Dans le mixeur, 'TAB' passe d'une tranche à l'autre ; haut et bas règlent le "
     "volume, gauche et droite la balance, 'M' coupe le son, 'S' solo, 'B' active la balance."},
    {30011,
     "n\tCREER UNE SEQUENCE.\n\n"
     "** En enregistrant depuis un clavier MIDI : chaque piste jouée pendant "
     "l'enregistrement reçoit une nouvelle séquence à l'arrêt.\n"
     "** Sans clavier : choisissez l'outil flèche dans la fenêtre d'arrangement et faites "
     "un clic droit sur la piste voulue. Une séquence 'Nouveau' de quatre temps est créée "
     "au début de la mesure de quatre temps sous le pointeur."},
    {30012,
     "n\tDEPLACER UNE SEQUENCE.\n\n"
     "** Sélectionnez une ou plusieurs séquences avec l'outil flèche.\n"
     "** Cliquez sur le corps d'une séquence sélectionnée : le pointeur devient une main.\n"
     "** Faites glisser vers la gauche ou la droite pour changer de position (par pas d'un "
     "temps), vers le haut ou le bas pour changer de piste.\n\n"
     "\tREDIMENSIONNER UNE SEQUENCE.\n\n"
     "** Cliquez sur l'extrémité droite d'une séquence : le pointeur devient une main "
     "qui montre.\n"
     "** Faites glisser vers la droite pour l'allonger, vers la gauche pour la raccourcir, "
     "par pas d'un temps. Toutes les séquences sélectionnées changent ensemble."},
    {30013,
     "n\tSUPPRIMER UNE SEQUENCE.\n\n"
     "** Sélectionnez les séquences à supprimer puis appuyez sur la touche 'SUPPR'.\n"
     "** Ou choisissez l'outil 'gomme' dans la palette et cliquez sur la séquence à "
     "supprimer. Avec 'SHIFT', le clic supprime aussi les séquences déjà sélectionnées.\n"
     "** Les fenêtres d'édition ouvertes sur une séquence supprimée se ferment."},
    {30014,
     "n\tDUPLIQUER UNE SEQUENCE.\n\n"
     "** Avec l'outil flèche, maintenez la touche 'CTRL' enfoncée et cliquez avec le bouton "
     "gauche sur une séquence sélectionnée.\n"
     "** Sans relâcher le bouton, faites glisser : une copie de la sélection est créée et "
     "suit le pointeur, l'original reste en place.\n"
     "** Relâchez le bouton à l'endroit voulu. La copie porte le nom 'Copie' suivi du nom "
     "de l'original."},
    {30015,
     "n\tFUSIONNER DEUX SEQUENCES.\n\n"
     "** Choisissez l'outil 'Colle' dans la palette.\n"
     "** Cliquez sur une séquence : elle est réunie à la séquence qui la suit à sa droite "
     "sur la même piste.\n"
     "** Maintenez 'SHIFT' pour sélectionner plusieurs séquences : chacune est fusionnée "
     "avec sa voisine de droite."},
    {30016,
     "n\tDIVISER UNE SEQUENCE.\n\n"
     "** Choisissez l'outil 'ciseaux' dans la palette.\n"
     "** Cliquez sur la séquence à diviser et gardez le bouton enfoncé : une étiquette "
     "indique la position sous le pointeur.\n"
     "** Relâchez le bouton à la position voulue : la séquence est coupée en deux à cet "
     "endroit."},
    {30017,
     "n\tEDITER LE NOM D'UNE SEQUENCE.\n\n"
     "** Choisissez l'outil 'Croche' dans la palette.\n"
     "** Cliquez sur la séquence à renommer : une zone de texte s'ouvre sur elle.\n"
     "** Tapez le nouveau nom puis validez avec la touche 'ENTR'."},
    {30018,
     "n\tINSERER UN TEMPO.\n\n"
     "** Ouvrez l'éditeur de tempo par le menu 'options', 'Reglage tempo'.\n"
     "** Faites un clic droit dans un espace vide : un tempo de 120 est créé à cette "
     "position.\n"
     "** Ou bien, dans le bloc de commande, faites un double-clic sur le tempo, tapez la "
     "nouvelle valeur et validez : le tempo est placé à la position de lecture."},
    {30019,
     "n\tMODIFIER LA VALEUR D'UN TEMPO.\n\n"
     "** Dans l'éditeur de tempo, cliquez sur un tempo pour le sélectionner.\n"
     "** Saisissez le haut de sa barre et faites glisser vers le haut pour augmenter la "
     "valeur, vers le bas pour la diminuer.\n"
     "** Saisissez le corps de la barre et faites glisser sur le côté pour déplacer le "
     "tempo dans le temps.\n"
     "** La touche 'SUPPR' supprime les tempos sélectionnés.\n"
     "** Au clavier : gauche et droite choisissent le tempo précédent ou suivant, haut et "
     "bas changent sa valeur d'une unité, 'PG.PREC' et 'PG.SUIV' de dix."},
};

}  // namespace

// Takes any number without a range check. For 30012 the loop passes 30100, 30010 and 30011 and
// answers from the fourth row. With so few rows a plain scan is enough and spares the table from
// having to be sorted.
QString HelpText(int number) {
  for (const HelpString& entry : kHelpStrings) {
    // Accented letters take two bytes each in UTF-8, so a Latin-1 conversion would show two wrong
    // characters for one. The compiler must therefore keep the narrow literals in UTF-8.
    if (entry.number == number) return QString::fromUtf8(entry.text);
  }
  // Reached by 30020, for example. The string is null as well as empty, so a caller can test it
  // with isEmpty().
  return QString();
}
