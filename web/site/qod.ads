--  Qod: the order model that main's order server and the Qodweb order form share.
--  WOPR rewrites this file when it publishes or deletes a product: line 5 is the item
--  enumeration and the product items' prices start on line 31; keep both in place.
package Qod is
type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, Null_Item, Objectif, Motivations, Objet, arguments);
   type command_enum is (Null_Item, Cmd, Validation, Paiement);
   type solution_enum is (Carte, Outils, Utilitaire, Application, Progiciel, System);
   type method_enum is (None, Genetical, Search, Finding, Neural, Reenforcing);
   type process_enum is (Manuel, Automatique);
   type forfait_enum is (None, Charge, Etude, Architecture, Computation, Marcher, Enquete,
                         Sondage, Web_Site, Informatisation, Prestation);
   type context_enum is (Ada, Gtk, Assemblage, Sql);
   type int_enum is (None, Cmd_Line, Win, Network, Html);

   --  Amounts count smalls of 1/128.
   type PRICE_TYPE is delta 0.01 range 0.0 .. 49_999_999.99;
   for PRICE_TYPE'Small use 1.0 / 128.0;

   subtype Product_Range is Id_Range range Nimbrunner .. Null_Item;
   type PRICE_ARRAY is array (Product_Range) of PRICE_TYPE;
   type PROGRAM_ARRAY is array (1 .. 10) of String (1 .. 24);
   type CARTE_TYPE is array (forfait_enum) of Boolean;
   type CONTEXT_TYPE is array (context_enum) of Boolean;
   type INT_TYPE is array (int_enum) of Boolean;

   --  The unit price of each product item, one a line in the order of Id_Range; the
   --  price of a published item goes in before Null_Item's, which stays last. In smalls
   --  of 1/128: 177.76 is 22_753 smalls, 78.70 is 10_073 and 212.02 is 27_138.

   my_prices : constant PRICE_ARRAY := (
NIMBRUNNER=>  177.76,
NIMBTRADE=>  78.70,
NIMBHOST=>  212.02,
NULL_ITEM=>  0.00);

   type COORDONATES_TYPE is tagged record
      Name    : Wide_String (1 .. 32) := (others => ' ');
      Email   : String (1 .. 48) := (others => ' ');
      Address : Wide_String (1 .. 64) := (others => ' ');
      Phone   : String (1 .. 16) := (others => ' ');
   end record;

   type BANK_INFO_TYPE is record
      Card_Num : Wide_String (1 .. 14) := (others => ' ');
      Sign     : Wide_String (1 .. 3) := (others => ' ');
      Exp_Date : Wide_String (1 .. 7) := (others => ' ');
      Name     : Wide_String (1 .. 32) := (others => ' ');
   end record;
   null_card : constant BANK_INFO_TYPE := (others => <>);

   type CLIENT_RECORD is new COORDONATES_TYPE with record
      Bank   : BANK_INFO_TYPE;
      Id     : Integer := 0;
      Marked : Boolean := False;
   end record;

   type COMMAND_RECORD is new CLIENT_RECORD with record
      Prices      : PRICE_ARRAY := (others => 0.0);
      Total_HT    : PRICE_TYPE := 0.0;
      Total_TVA   : PRICE_TYPE := 0.0;
      Total_TTC   : PRICE_TYPE := 0.0;
      Coordonates : COORDONATES_TYPE;
   end record;

   type FACTURE_RECORD is new COMMAND_RECORD with null record;

   type LOGICIEL_TYPE is tagged record
      Objectif    : Wide_String (1 .. 255) := (others => ' ');
      Motivations : Wide_String (1 .. 255) := (others => ' ');
      Objet       : Wide_String (1 .. 255) := (others => ' ');
      Arguments   : Wide_String (1 .. 255) := (others => ' ');
   end record;

   type SOLUTION_MODEL_TYPE is tagged record
      Program_Name : Wide_String (1 .. 32) := (others => ' ');
      Axiomatique  : Wide_String (1 .. 4096) := (others => ' ');
      Formule      : solution_enum := Carte;
      Carte        : CARTE_TYPE := (others => False);
      Method       : method_enum := None;
      Context      : CONTEXT_TYPE := (Ada => True, others => False);
      Maquetage    : process_enum := Manuel;
      Interfaces   : INT_TYPE := (others => False);
   end record;

   type ENREGISTREMENT_RECORD is tagged record
      Coordonates    : COORDONATES_TYPE;
      Programs       : PROGRAM_ARRAY := (others => (others => ' '));
      Logiciel       : LOGICIEL_TYPE;
      Solution_Model : SOLUTION_MODEL_TYPE;
   end record;
end Qod;
